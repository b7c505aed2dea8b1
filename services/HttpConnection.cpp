#include "HttpConnection.h"

#include <openssl/err.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace services {
namespace {

constexpr std::size_t kReceiveChunkBytes = 16 * 1024;

HttpConnection::Progress SocketProgress(ssize_t result, std::size_t& moved) {
  if (result > 0) {
    moved = static_cast<std::size_t>(result);
    return HttpConnection::Progress::kMoved;
  }
  moved = 0;
  if (result < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
    return HttpConnection::Progress::kWantsRead;
  }
  return HttpConnection::Progress::kEnded;
}

}  // namespace

HttpConnection::HttpConnection(int fd, SSL* tls, Peer remote, Peer local, AddressQuota::Ticket ticket)
    : fd_(fd), tls_(tls), remote_(std::move(remote)), local_(std::move(local)), ticket_(std::move(ticket)) {}

HttpConnection::~HttpConnection() {
  if (tls_ != nullptr) {
    SSL_free(tls_);
  }
  ::shutdown(fd_, SHUT_RDWR);
  ::close(fd_);
}

HttpConnection::Progress HttpConnection::Receive(char* data, std::size_t size, std::size_t& moved) {
  if (tls_ == nullptr) {
    return SocketProgress(::recv(fd_, data, size, 0), moved);
  }
  ERR_clear_error();
  const int result = SSL_read_ex(tls_, data, size, &moved) == 1 ? 1 : 0;
  return result == 1 ? Progress::kMoved : TlsProgress(result);
}

HttpConnection::Progress HttpConnection::Send(const char* data, std::size_t size, std::size_t& moved) {
  if (tls_ == nullptr) {
    const Progress progress = SocketProgress(::send(fd_, data, size, MSG_NOSIGNAL), moved);
    return progress == Progress::kWantsRead ? Progress::kWantsWrite : progress;
  }
  ERR_clear_error();
  const int result = SSL_write_ex(tls_, data, size, &moved) == 1 ? 1 : 0;
  return result == 1 ? Progress::kMoved : TlsProgress(result);
}

HttpConnection::Progress HttpConnection::ReceiveAvailable(std::size_t limit) {
  char chunk[kReceiveChunkBytes];
  Progress progress = Progress::kMoved;
  while (progress == Progress::kMoved && Unread().size() <= limit) {
    std::size_t moved = 0;
    progress = Receive(chunk, sizeof(chunk), moved);
    input_.append(chunk, moved);
  }
  return progress;
}

void HttpConnection::Use(std::size_t count) {
  used_ += count;
  if (used_ == input_.size()) {
    input_.clear();
    used_ = 0;
  }
}

HttpConnection::Progress HttpConnection::TlsProgress(int result) {
  switch (SSL_get_error(tls_, result)) {
    case SSL_ERROR_WANT_READ:
      return Progress::kWantsRead;
    case SSL_ERROR_WANT_WRITE:
      return Progress::kWantsWrite;
    default:
      return Progress::kEnded;
  }
}

}  // namespace services
