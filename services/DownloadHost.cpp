#include "DownloadHost.h"

#include <algorithm>
#include <fstream>
#include <memory>

#include "AltarFileEncoder.h"
#include "ByteRanges.h"
#include "JsonText.h"

namespace services {

namespace {

constexpr std::size_t kUpdateChunkBytes = 64 * 1024;

// The file's text, or nothing when it cannot be read or is larger than `maxBytes`.
std::optional<std::string> ReadBounded(const std::filesystem::path& path, std::uintmax_t maxBytes) {
  std::ifstream file(path, std::ios::binary);
  // The extra byte tells a file of exactly `maxBytes`, which hits end of file, from a longer one,
  // which fills the buffer without reaching it.
  std::string text(maxBytes + 1, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that could not be opened also ends here, as its failed read never sets eof.
  if (file.bad() || !file.eof() || static_cast<std::uintmax_t>(file.gcount()) > maxBytes) {
    return std::nullopt;
  }
  text.resize(static_cast<std::size_t>(file.gcount()));
  return text;
}

// Streams the file as it is on disk now, so a rebuilt update needs no restart.
void ServeFile(const std::filesystem::path& path, const httplib::Request& request, httplib::Response& response) {
  std::error_code error;
  const bool isFile = std::filesystem::is_regular_file(path, error);
  const std::uintmax_t size = isFile ? std::filesystem::file_size(path, error) : 0;
  // Shared with the content provider, which runs after this function has returned and keeps the
  // file open until the response is done.
  auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
  // `error` also covers a failing file_size, whose return value would otherwise pass for a huge
  // size.
  if (!isFile || error || !*file) {
    response.status = 404;
    return;
  }
  if (!IsServableRangeSet(request.ranges, static_cast<std::size_t>(size))) {
    return RefuseRanges(response, static_cast<std::size_t>(size));
  }
  response.set_content_provider(
      static_cast<std::size_t>(size), "application/octet-stream",
      [file](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
        std::string chunk(std::min(length, kUpdateChunkBytes), '\0');
        // httplib calls again with an advanced offset until the range is sent, so each call seeks
        // for itself.
        file->seekg(static_cast<std::streamoff>(offset));
        file->read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
        const std::streamsize got = file->gcount();
        // Returning false ends the transfer, as when the file shrank after its size was taken.
        return got > 0 && sink.write(chunk.data(), static_cast<std::size_t>(got));
      });
}

}  // namespace

DownloadHost::DownloadHost(std::string altarFile, std::optional<std::filesystem::path> updateFile)
    : altarFile_(std::move(altarFile)), updateFile_(std::move(updateFile)) {}

std::optional<DownloadHost> DownloadHost::Create(const std::filesystem::path& altarJsonFile, const std::string& key,
                                                 const std::string& iv,
                                                 const std::optional<std::filesystem::path>& updateFile,
                                                 std::string& error) {
  const std::optional<std::string> altars = ReadBounded(altarJsonFile, kMaxAltarBytes);
  if (!altars || !json::ParseJsonText(*altars)) {
    error = "the altar file " + altarJsonFile.string() + " is missing, larger than " + std::to_string(kMaxAltarBytes) +
            " bytes or not JSON";
    return std::nullopt;
  }
  const std::optional<std::string> encoded = AltarFileEncoder(key, iv).Encode(*altars);
  if (!encoded) {
    error = "the altar key must be 32 and the altar IV 16 characters long";
    return std::nullopt;
  }
  return DownloadHost(*encoded, updateFile);
}

void DownloadHost::Register(httplib::Server& server) const {
  // httplib matches routes as regular expressions; the escaped dot keeps "positionXbytes" from
  // matching.
  server.Get(R"(/Tools/position\.bytes)",
             [altarFile = altarFile_](const httplib::Request& request, httplib::Response& response) {
               if (!IsServableRangeSet(request.ranges, altarFile.size())) {
                 return RefuseRanges(response, altarFile.size());
               }
               response.set_content(altarFile, "text/plain");
             });
  server.Get("/Tools/emberwatch",
             [updateFile = updateFile_](const httplib::Request& request, httplib::Response& response) {
               if (updateFile) {
                 ServeFile(*updateFile, request, response);
               } else {
                 response.status = 404;
               }
             });
}

}  // namespace services
