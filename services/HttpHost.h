#pragma once

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "AddressQuota.h"
#include "HttpConnection.h"
#include "RequestHead.h"

namespace services {

// What one host gives each client, so slow or greedy clients cannot starve the rest.
struct HttpLimits {
  int connectionsPerAddress = 16;
  int workers = 4;  // threads that run the routes
  // A request's line, headers and body must have arrived this long after
  // the host began to wait for it; an idle kept-alive connection closes then.
  std::chrono::milliseconds requestDeadline{5000};
  // How long one write may wait for the client to take bytes.
  std::chrono::milliseconds writeTimeout{5000};
  HeadLimits head;  // a longer head is answered 431
  int requestsPerConnection = 100;
};

// Serves the routes of one httplib server (plain, or TLS when it is an
// httplib::SSLServer) on address:port until the object goes away.
//
// One acceptor thread accepts connections, refuses those over the cap of
// their client address, and waits without a thread for each request's head
// (answering 431 to one over the head limits and closing a connection whose
// request is overdue). Only a complete head goes to one of the worker
// threads, which lets httplib read the body and run the route. Destruction
// ends everything at once: waits on slow clients are cut short.
//
//   HttpHost host(std::make_unique<httplib::Server>());
//   host.Server().Get("/", ...);
//   if (!host.Start("127.0.0.1", 0)) ...
class HttpHost {
 public:
  explicit HttpHost(std::unique_ptr<httplib::Server> server, HttpLimits limits = {});
  ~HttpHost();
  HttpHost(const HttpHost&) = delete;
  HttpHost& operator=(const HttpHost&) = delete;

  // Register the routes here before Start.
  httplib::Server& Server() { return *server_; }

  // Binds and starts serving; port 0 takes a free one. Call once. False
  // (with nothing running) when the address cannot be bound.
  bool Start(const std::string& address, int port);
  int Port() const { return port_; }

 private:
  using ConnectionPtr = std::unique_ptr<HttpConnection>;

  void Stop();
  // The acceptor thread and its steps.
  void Accept();
  void AcceptWaiting();
  void Advance(int fd);
  void Watch(int fd, HttpConnection::Progress progress);
  void TakeBack();
  void CloseOverdue();
  void Dispatch(int fd);
  // The worker threads and their steps.
  void Work();
  ConnectionPtr NextReady();
  void GiveBack(ConnectionPtr connection);

  std::unique_ptr<httplib::Server> server_;
  SSL_CTX* tls_;  // the SSLServer's, or null
  const HttpLimits limits_;
  AddressQuota quota_;  // before anything that holds connections
  int port_ = 0;
  int listen_ = -1;
  int epoll_ = -1;
  int wake_ = -1;  // eventfd: connections given back
  int stop_ = -1;  // eventfd: written once on stopping, never read
  std::atomic<bool> isStopping_ = false;
  bool isAcceptPaused_ = false;  // out of file descriptors

  std::unordered_map<int, ConnectionPtr> waiting_;  // acceptor thread only
  std::mutex mutex_;                                 // guards ready_ and returned_
  std::condition_variable readyChanged_;
  std::deque<ConnectionPtr> ready_;      // complete heads for the workers
  std::vector<ConnectionPtr> returned_;  // kept-alive connections back from workers
  std::thread acceptor_;
  std::vector<std::thread> workers_;
};

}  // namespace services
