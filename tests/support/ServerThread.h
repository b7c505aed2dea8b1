#pragma once

#include <string>
#include <thread>

#include <httplib.h>

namespace testing_support {

// Serves a server the test owns (an httplib::SSLServer, say) on 127.0.0.1 at
// a free port on its own thread; stops and joins it when destroyed. Register
// the handlers before creating this object. Throws std::runtime_error when
// the server cannot listen.
class ServerThread {
 public:
  explicit ServerThread(httplib::Server& server);
  ~ServerThread();
  ServerThread(const ServerThread&) = delete;
  ServerThread& operator=(const ServerThread&) = delete;

  // "127.0.0.1:<port>"
  std::string Host() const;
  // "<scheme>://127.0.0.1:<port><path>"
  std::string Url(const std::string& scheme, const std::string& path) const;

 private:
  httplib::Server& server_;
  int port_;
  std::thread thread_;
};

}  // namespace testing_support
