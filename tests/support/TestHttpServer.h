#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ServerThread.h"

namespace testing_support {

// A plain-HTTP server on 127.0.0.1 and a free port that answers GETs with
// canned replies and counts the requests per path. Give every path its
// first answer (or register other handlers on Server()) before Start();
// answers of known paths may change at any time.
class TestHttpServer {
 public:
  httplib::Server& Server() { return server_; }
  // Serves `body` with `status` for GET `path`, replacing an earlier answer.
  void Answer(const std::string& path, int status, std::string body);
  void Start() { running_.emplace(server_); }

  // "127.0.0.1:<port>"
  std::string Host() const { return running_->Host(); }
  int RequestCount(const std::string& path) const;

 private:
  struct Reply {
    int status;
    std::string body;
  };

  httplib::Server server_;
  mutable std::mutex mutex_;
  std::map<std::string, int> counts_;
  std::map<std::string, Reply> replies_;
  std::optional<ServerThread> running_;  // last: stops before the rest goes
};

}  // namespace testing_support
