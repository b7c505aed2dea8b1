#include "TestHttpServer.h"

#include <utility>

namespace testing_support {

void TestHttpServer::Answer(const std::string& path, int status, std::string body) {
  bool known = false;
  {
    std::lock_guard lock(mutex_);
    known = replies_.count(path) > 0;
    replies_[path] = {status, std::move(body)};
  }
  if (!known) {
    server_.Get(path, [this, path](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex_);
      ++counts_[path];
      const Reply& reply = replies_.at(path);
      response.status = reply.status;
      response.set_content(reply.body, "application/json");
    });
  }
}

int TestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

}  // namespace testing_support
