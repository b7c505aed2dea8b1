#include "HttpHost.h"

#include <chrono>

namespace services {

HttpHost::HttpHost(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
  // Replies go out as headers and body in separate writes; without this the
  // body waits for the client's delayed acknowledgement.
  server_->set_tcp_nodelay(true);
}

HttpHost::~HttpHost() {
  if (thread_.joinable()) {
    server_->stop();
    thread_.join();
  }
}

bool HttpHost::Start(const std::string& address, int port) {
  port_ = port == 0 ? server_->bind_to_any_port(address) : (server_->bind_to_port(address, port) ? port : -1);
  if (port_ <= 0) {
    return false;
  }
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // stop() only reaches a server that is already running.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds{5};
  while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds{1});
  }
  return server_->is_running();
}

}  // namespace services
