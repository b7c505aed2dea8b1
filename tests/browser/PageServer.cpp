#include "PageServer.h"

namespace browser_test {

PageServer::PageServer() {
  server_.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
    std::lock_guard lock(mutex_);
    const auto found = pages_.find(request.path);
    if (found == pages_.end()) {
      response.status = 404;
      response.set_content("missing", "text/plain");
      return;
    }
    response.set_content(found->second.first, found->second.second);
  });
  thread_.emplace(server_);
}

void PageServer::Serve(const std::string& path, std::string body, std::string type) {
  std::lock_guard lock(mutex_);
  pages_[path] = {std::move(body), std::move(type)};
}

}  // namespace browser_test
