#include "DownloadedImage.h"

#include <fstream>
#include <iterator>
#include <optional>

#include "CodeSignature.h"

namespace update {

namespace {

std::optional<std::string> ReadBounded(const std::filesystem::path& path) {
  std::error_code failure;
  const std::uintmax_t size = std::filesystem::file_size(path, failure);
  std::ifstream in(path, std::ios::binary);
  if (failure || size > kMaxUpdateBytes || !in) {
    return std::nullopt;
  }
  std::string bytes(static_cast<std::size_t>(size), '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(size));
  return in.gcount() == static_cast<std::streamsize>(size) ? std::optional(std::move(bytes)) : std::nullopt;
}

std::string Describe(const os::Publisher& publisher) {
  return "\"" + publisher.organisation + "\" / \"" + publisher.commonName + "\"";
}

}  // namespace

bool VerifyDownloadedImage(const std::filesystem::path& file, const std::filesystem::path& runningExecutable,
                           const std::string& trustPem, std::string& error) {
  if (trustPem.empty()) {
    error = "更新校验失败：未配置可信的发布者证书 (EMBERWATCH_UPDATE_TRUST)";
    return false;
  }
  const std::optional<std::string> update = ReadBounded(file);
  const std::optional<std::string> running = ReadBounded(runningExecutable);
  if (!update || !running) {
    error = "更新校验失败：无法读取文件";
    return false;
  }
  std::string reason;
  const std::optional<os::Publisher> signer = os::VerifySignedImage(*update, trustPem, reason);
  if (!signer) {
    error = "更新校验失败：" + reason;
    return false;
  }
  const std::optional<os::Publisher> own = os::ReadImagePublisher(*running, reason);
  if (!own && !reason.empty()) {
    error = "更新校验失败：本程序自身的签名无法读取 (" + reason + ")";
    return false;
  }
  if (own && *own != *signer) {
    error = "更新校验失败：发布者 " + Describe(*signer) + " 与本程序的发布者 " + Describe(*own) + " 不同";
    return false;
  }
  return true;
}

}  // namespace update
