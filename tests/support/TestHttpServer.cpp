#include "TestHttpServer.h"

#include "WaitFor.h"

#include <stdexcept>
#include <utility>

namespace testing_support {

TestHttpServer::TestHttpServer() = default;

TestHttpServer::~TestHttpServer() {
  server_.stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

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

void TestHttpServer::Start() {
  port_ = server_.bind_to_any_port("127.0.0.1");
  if (port_ <= 0) {
    throw std::runtime_error("test server could not bind");
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only works on a running server, so the destructor needs this.
  if (!WaitFor([this] { return server_.is_running(); })) {
    throw std::runtime_error("test server did not start");
  }
}

std::string TestHttpServer::Host() const { return "127.0.0.1:" + std::to_string(port_); }

int TestHttpServer::RequestCount(const std::string& path) const {
  std::lock_guard lock(mutex_);
  const auto found = counts_.find(path);
  return found == counts_.end() ? 0 : found->second;
}

}  // namespace testing_support
