#pragma once

#include <httplib.h>

#include <filesystem>
#include <optional>
#include <string>

namespace services {

// The download host: GET /Tools/position.bytes answers the altar file (the
// altar JSON encrypted once at creation), GET /Tools/emberwatch the
// update file as it is on disk at request time. Everything else is 404.
//
//   auto host = DownloadHost::Create(altars, key, iv, update, error);
//   host->Register(server);
class DownloadHost {
 public:
  // Largest altar JSON file accepted.
  static constexpr std::uintmax_t kMaxAltarBytes = 1u << 20;

  // Nothing, with a line in `error`, when the altar file is missing, larger
  // than kMaxAltarBytes or not JSON, or when the key is not 32 and the IV not
  // 16 bytes long. A missing update file is not an error: it is answered 404.
  static std::optional<DownloadHost> Create(const std::filesystem::path& altarJsonFile, const std::string& key,
                                            const std::string& iv,
                                            const std::optional<std::filesystem::path>& updateFile,
                                            std::string& error);

  // Adds the routes to `server` before it starts; they hold copies of what
  // they serve, so this object may go away afterwards.
  void Register(httplib::Server& server) const;

 private:
  DownloadHost(std::string altarFile, std::optional<std::filesystem::path> updateFile);

  std::string altarFile_;
  std::optional<std::filesystem::path> updateFile_;
};

}  // namespace services
