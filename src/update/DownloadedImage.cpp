#include "DownloadedImage.h"

#include <fstream>
#include <initializer_list>
#include <iterator>
#include <optional>

#include "CodeSignature.h"
#include "SignedImage.h"
#include "Translation.h"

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

// The executable in `file`, without the signature appended to it.
std::string_view ImageOf(std::string_view file) {
  std::string ignored;
  const std::optional<os::SignedImage> signedImage = os::SplitSignedImage(file, ignored);
  return signedImage ? signedImage->image : file;
}

std::string Describe(const os::Publisher& publisher) {
  return "\"" + publisher.organisation + "\" / \"" + publisher.commonName + "\"";
}

// What the update dialog shows for a refused download.
std::string VerifyFailure(const std::string& detail) { return os::Translate("更新校验失败：") + detail; }

// `text` with each "%s" replaced by the next of `values`.
std::string Filled(std::string text, std::initializer_list<std::string> values) {
  std::size_t from = 0;
  for (const std::string& value : values) {
    const std::size_t at = text.find("%s", from);
    if (at == std::string::npos) {
      break;
    }
    text.replace(at, 2, value);
    from = at + value.size();
  }
  return text;
}

}  // namespace

bool VerifyDownloadedImage(const std::filesystem::path& file, const std::filesystem::path& runningExecutable,
                           const std::string& trustPem, std::string& error) {
  if (trustPem.empty()) {
    error = VerifyFailure(os::Translate("未配置可信的发布者证书") + " (EMBERWATCH_UPDATE_TRUST)");
    return false;
  }
  const std::optional<std::string> update = ReadBounded(file);
  const std::optional<std::string> running = ReadBounded(runningExecutable);
  if (!update || !running) {
    error = VerifyFailure(os::Translate("无法读取文件"));
    return false;
  }
  std::string reason;
  const std::optional<os::Publisher> signer = os::VerifySignedImage(*update, trustPem, reason);
  if (!signer) {
    error = VerifyFailure(reason);
    return false;
  }
  const std::optional<os::Publisher> own = os::ReadImagePublisher(*running, reason);
  if (!own && !reason.empty()) {
    error = VerifyFailure(os::Translate("本程序自身的签名无法读取") + " (" + reason + ")");
    return false;
  }
  if (own && *own != *signer) {
    error = VerifyFailure(Filled(os::Translate("发布者 %s 与本程序的发布者 %s 不同"), {Describe(*signer), Describe(*own)}));
    return false;
  }
  return true;
}

bool IsRunningBuild(const std::filesystem::path& file, const std::filesystem::path& runningExecutable) {
  const std::optional<std::string> update = ReadBounded(file);
  const std::optional<std::string> running = ReadBounded(runningExecutable);
  return update && running && ImageOf(*update) == ImageOf(*running);
}

}  // namespace update
