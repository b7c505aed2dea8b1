#include "VersionCheck.h"

#include "HttpRequests.h"

namespace update {

std::optional<std::string> FetchRemoteVersion(const std::string& homeHost, std::string& error) {
  const net::Response response = net::Get("http://" + homeHost + "/verison.html");
  if (response.status_code != 200) {
    error = response.status_code != 0 ? "the version page answered " + std::to_string(response.status_code)
                                      : "the version page cannot be fetched: " + response.error.message;
    return std::nullopt;
  }
  return response.text.substr(0, response.text.find('\0'));
}

}  // namespace update
