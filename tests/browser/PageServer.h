#pragma once

#include <httplib.h>

#include <map>
#include <mutex>
#include <optional>
#include <string>

#include "ServerThread.h"

namespace browser_test {

// A loopback HTTP server for test pages: any path can get HTML (or another
// type) at any time; unknown paths answer 404.
class PageServer {
 public:
  PageServer();
  void Serve(const std::string& path, std::string body, std::string type = "text/html");
  // "http://127.0.0.1:<port><path>"
  std::string Url(const std::string& path) const { return "http://" + thread_->Host() + path; }
  std::string Host() const { return thread_->Host(); }

 private:
  httplib::Server server_;
  std::mutex mutex_;
  std::map<std::string, std::pair<std::string, std::string>> pages_;
  std::optional<testing_support::ServerThread> thread_;
};

}  // namespace browser_test
