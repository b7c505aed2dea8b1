#include "ServerThread.h"

#include <stdexcept>

#include "WaitFor.h"

namespace testing_support {

ServerThread::ServerThread(httplib::Server& server)
    : server_(server), port_(server.bind_to_any_port("127.0.0.1")) {
  if (port_ <= 0) {
    throw std::runtime_error("cannot bind a loopback port");
  }
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() only reaches a server that is already running.
  if (!WaitFor([this] { return server_.is_running(); })) {
    thread_.detach();
    throw std::runtime_error("the loopback server did not start");
  }
}

ServerThread::~ServerThread() {
  server_.stop();
  thread_.join();
}

std::string ServerThread::Host() const { return "127.0.0.1:" + std::to_string(port_); }

std::string ServerThread::Url(const std::string& scheme, const std::string& path) const {
  return scheme + "://" + Host() + path;
}

}  // namespace testing_support
