#include "HttpHost.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>

#include "BoundSocket.h"
#include "ConnectionStream.h"

namespace services {
namespace {

using Clock = HttpConnection::Clock;
using Progress = HttpConnection::Progress;

// How often the acceptor looks for overdue requests, and resumes accepting
// after running out of file descriptors.
constexpr int kSweepMs = 100;
constexpr int kEventsPerWait = 64;
constexpr const char* kHeadTooLarge =
    "HTTP/1.1 431 Request Header Fields Too Large\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";

// httplib lends its request loop, and the socket whose validity says it is
// still serving, only to its subclasses; HttpHost accepts connections itself
// and needs both.
struct ServerAccess : httplib::Server {
  static bool ProcessRequest(httplib::Server& server, httplib::Stream& stream, bool isLast, bool& isClosed) {
    return (server.*(&ServerAccess::process_request))(stream, isLast, isClosed, nullptr);
  }
  static void SetServingSocket(httplib::Server& server, int fd) { (server.*(&ServerAccess::svr_sock_)) = fd; }
};

HttpConnection::Peer LocalPeer(int fd) {
  sockaddr_storage address{};
  socklen_t length = sizeof(address);
  HttpConnection::Peer peer;
  if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
    peer.address = NumericAddress(address, peer.port);
  }
  return peer;
}

// Best effort: the socket may not take it, and the connection closes next.
void Refuse(HttpConnection& connection, const char* reply) {
  std::size_t moved = 0;
  connection.Send(reply, std::char_traits<char>::length(reply), moved);
}

}  // namespace

HttpHost::HttpHost(std::unique_ptr<httplib::Server> server, HttpLimits limits)
    : server_(std::move(server)),
      tls_(nullptr),
      limits_(limits),
      quota_(limits.connectionsPerAddress) {
  if (const auto* tls = dynamic_cast<httplib::SSLServer*>(server_.get())) {
    tls_ = tls->ssl_context();
  }
}

HttpHost::~HttpHost() {
  Stop();
  for (const int fd : {listen_, epoll_, wake_, stop_}) {
    if (fd >= 0) {
      ::close(fd);
    }
  }
}

bool HttpHost::Start(const std::string& address, int port) {
  std::string error;
  listen_ = OpenBoundSocket(address, port, SOCK_STREAM, error);
  epoll_ = ::epoll_create1(EPOLL_CLOEXEC);
  wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  stop_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (listen_ < 0 || epoll_ < 0 || wake_ < 0 || stop_ < 0 || ::listen(listen_, SOMAXCONN) != 0) {
    return false;
  }
  for (const int fd : {listen_, wake_, stop_}) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = fd;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
  port_ = BoundPort(listen_);
  // Routes that stream a reply go on while this is a valid socket.
  ServerAccess::SetServingSocket(*server_, listen_);
  acceptor_ = std::thread(&HttpHost::Accept, this);
  for (int i = 0; i < limits_.workers; ++i) {
    workers_.emplace_back(&HttpHost::Work, this);
  }
  return true;
}

void HttpHost::Stop() {
  if (!acceptor_.joinable()) {
    return;
  }
  ServerAccess::SetServingSocket(*server_, -1);
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  eventfd_write(stop_, 1);
  readyChanged_.notify_all();
  acceptor_.join();
  for (std::thread& worker : workers_) {
    worker.join();
  }
  std::lock_guard lock(mutex_);
  ready_.clear();
  returned_.clear();
}

void HttpHost::Accept() {
  epoll_event events[kEventsPerWait];
  while (!isStopping_) {
    const int count = ::epoll_wait(epoll_, events, kEventsPerWait, kSweepMs);
    for (int i = 0; i < count && !isStopping_; ++i) {
      const int fd = events[i].data.fd;
      if (fd == listen_) {
        AcceptWaiting();
      } else if (fd == wake_) {
        TakeBack();
      } else if (fd != stop_) {
        Advance(fd);
      }
    }
    CloseOverdue();
  }
  waiting_.clear();
}

void HttpHost::AcceptWaiting() {
  while (true) {
    sockaddr_storage address{};
    socklen_t length = sizeof(address);
    const int fd = ::accept4(listen_, reinterpret_cast<sockaddr*>(&address), &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) {
      if (errno == EMFILE || errno == ENFILE) {
        // Level-triggered, the listening socket would wake us at once again.
        ::epoll_ctl(epoll_, EPOLL_CTL_DEL, listen_, nullptr);
        isAcceptPaused_ = true;
      }
      if (errno == EINTR || errno == ECONNABORTED) {
        continue;
      }
      return;
    }
    HttpConnection::Peer remote;
    remote.address = NumericAddress(address, remote.port);
    std::optional<AddressQuota::Ticket> ticket = quota_.Take(remote.address);
    SSL* tls = ticket && tls_ != nullptr ? SSL_new(tls_) : nullptr;
    if (!ticket || (tls_ != nullptr && tls == nullptr)) {
      ::close(fd);
      continue;
    }
    if (tls != nullptr) {
      SSL_set_fd(tls, fd);
      SSL_set_accept_state(tls);
    }
    constexpr int kOn = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &kOn, sizeof(kOn));
    auto connection = std::make_unique<HttpConnection>(fd, tls, std::move(remote), LocalPeer(fd), std::move(*ticket));
    connection->SetDeadline(Clock::now() + limits_.requestDeadline);
    waiting_.emplace(fd, std::move(connection));
    Watch(fd, Progress::kWantsRead);
  }
}

void HttpHost::Advance(int fd) {
  const auto entry = waiting_.find(fd);
  if (entry == waiting_.end()) {
    return;
  }
  HttpConnection& connection = *entry->second;
  const Progress progress = connection.ReceiveAvailable(limits_.head.maxBytes);
  switch (ScanRequestHead(connection.Unread(), limits_.head)) {
    case HeadState::kComplete:
      return Dispatch(fd);
    case HeadState::kTooLarge:
      Refuse(connection, kHeadTooLarge);
      waiting_.erase(entry);
      return;
    case HeadState::kIncomplete:
      if (progress == Progress::kEnded) {
        waiting_.erase(entry);
      } else {
        Watch(fd, progress);
      }
      return;
  }
}

void HttpHost::Watch(int fd, Progress progress) {
  epoll_event event{};
  event.events = progress == Progress::kWantsWrite ? EPOLLOUT : EPOLLIN;
  event.data.fd = fd;
  if (::epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &event) != 0) {
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &event);
  }
}

void HttpHost::TakeBack() {
  eventfd_t ignored = 0;
  eventfd_read(wake_, &ignored);
  std::vector<ConnectionPtr> returned;
  {
    std::lock_guard lock(mutex_);
    returned.swap(returned_);
  }
  for (ConnectionPtr& connection : returned) {
    const int fd = connection->Fd();
    connection->SetDeadline(Clock::now() + limits_.requestDeadline);
    waiting_.emplace(fd, std::move(connection));
    // The next request may be in hand already, or held by TLS unseen by epoll.
    Advance(fd);
  }
}

void HttpHost::CloseOverdue() {
  const auto now = Clock::now();
  std::erase_if(waiting_, [now](const auto& entry) { return entry.second->Deadline() <= now; });
  if (isAcceptPaused_) {
    isAcceptPaused_ = false;
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = listen_;
    ::epoll_ctl(epoll_, EPOLL_CTL_ADD, listen_, &event);
  }
}

void HttpHost::Dispatch(int fd) {
  const auto entry = waiting_.find(fd);
  ::epoll_ctl(epoll_, EPOLL_CTL_DEL, fd, nullptr);
  {
    std::lock_guard lock(mutex_);
    ready_.push_back(std::move(entry->second));
  }
  waiting_.erase(entry);
  readyChanged_.notify_one();
}

void HttpHost::Work() {
  while (ConnectionPtr connection = NextReady()) {
    connection->CountRequest();
    const bool isLast = connection->Requests() >= limits_.requestsPerConnection;
    bool isClosed = false;
    ConnectionStream stream(*connection, stop_, limits_.writeTimeout);
    if (ServerAccess::ProcessRequest(*server_, stream, isLast, isClosed) && !isClosed && !isLast) {
      GiveBack(std::move(connection));
    }
  }
}

HttpHost::ConnectionPtr HttpHost::NextReady() {
  std::unique_lock lock(mutex_);
  readyChanged_.wait(lock, [this] { return isStopping_ || !ready_.empty(); });
  if (isStopping_) {
    return nullptr;
  }
  ConnectionPtr connection = std::move(ready_.front());
  ready_.pop_front();
  return connection;
}

void HttpHost::GiveBack(ConnectionPtr connection) {
  std::lock_guard lock(mutex_);
  if (!isStopping_) {
    returned_.push_back(std::move(connection));
    eventfd_write(wake_, 1);
  }
}

}  // namespace services
