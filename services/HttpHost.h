#pragma once

#include <httplib.h>

#include <memory>
#include <string>
#include <thread>

namespace services {

// Serves one httplib server (plain or TLS) on address:port from a thread of
// its own until the object goes away. Register the routes before Start.
class HttpHost {
 public:
  explicit HttpHost(std::unique_ptr<httplib::Server> server);
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  httplib::Server& Server() { return *server_; }

  // Binds and starts serving; port 0 takes a free one. False (with nothing
  // running) when the address cannot be bound.
  bool Start(const std::string& address, int port);
  int Port() const { return port_; }

 private:
  std::unique_ptr<httplib::Server> server_;
  int port_ = 0;
  std::thread thread_;
};

}  // namespace services
