#include "VersionCheck.h"

namespace update {

std::optional<std::string> FetchRemoteVersion(const std::string& homeHost, std::string& error,
                                              const net::CancelFlag* cancel) {
  const net::Response response = net::Get("http://" + homeHost + "/verison.html", {}, cancel);
  if (response.status_code != 200) {
    error = response.status_code != 0 ? "the version page answered " + std::to_string(response.status_code)
                                      : "the version page cannot be fetched: " + response.error.message;
    return std::nullopt;
  }
  const std::string_view page = std::string_view(response.text).substr(0, response.text.find('\0'));
  std::optional<std::string> version = ReadVersionText(page);
  if (!version) {
    error = "the version page names no version (" + std::to_string(page.size()) + " bytes)";
  }
  return version;
}

}  // namespace update
