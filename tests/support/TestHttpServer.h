#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace testing_support {

// A plain-HTTP server on 127.0.0.1 and a free port, running on its own
// thread for the life of the object. Give every path its first answer (or
// register handlers on Server()) before Start(); answers of known paths may
// change at any time. It counts the requests per answered path.
class TestHttpServer {
 public:
  TestHttpServer();
  ~TestHttpServer();
  TestHttpServer(const TestHttpServer&) = delete;
  TestHttpServer& operator=(const TestHttpServer&) = delete;

  httplib::Server& Server() { return server_; }
  // Serves `body` with `status` for GET `path`, replacing an earlier answer.
  void Answer(const std::string& path, int status, std::string body);
  void Start();

  // "127.0.0.1:<port>"
  std::string Host() const;
  int RequestCount(const std::string& path) const;

 private:
  struct Reply {
    int status;
    std::string body;
  };

  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::map<std::string, Reply> replies_;
};

}  // namespace testing_support
