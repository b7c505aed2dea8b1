/*
 * Fetches the certificate chain a TLS server presents, as DER strings, by connecting, shaking
 * hands and hanging up without sending a request. The socket is non-blocking, and one deadline is
 * passed to every wait on it, so time spent connecting is taken from the handshake. SplitAddress
 * gets the host and port for such a probe from an https URL. A failure to connect or shake hands
 * gives an empty chain.
 */
#include "requests/CertificateProbe.h"

#include <fcntl.h>
#include <netdb.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace browser::requests {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::size_t kMaxChainLength = 10;

// Never returns a negative number, which poll would take as waiting without end. Once the deadline
// has passed the result is 0, and poll only checks the present state.
int RemainingMs(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool WaitFor(int fd, short events, Clock::time_point deadline) {
  pollfd watch{fd, events, 0};
  return poll(&watch, 1, RemainingMs(deadline)) == 1;
}

// A non-blocking TCP connection, or -1.
int Connect(const std::string& host, int port, Clock::time_point deadline) {
  addrinfo hints{};
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    return -1;
  }
  int fd = -1;
  // Tries the addresses in the order given until one connects. They share the deadline, so a slow
  // first address leaves less time for the next.
  for (addrinfo* each = found; each != nullptr && fd < 0; each = each->ai_next) {
    fd = socket(each->ai_family, each->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, each->ai_protocol);
    if (fd < 0) {
      continue;
    }
    // A non-blocking connect normally reports EINPROGRESS, which means started, not failed.
    const bool isStarted = connect(fd, each->ai_addr, each->ai_addrlen) == 0 || errno == EINPROGRESS;
    int error = 0;
    socklen_t length = sizeof error;
    // Becoming writable only says that the attempt has ended; SO_ERROR tells whether it succeeded.
    if (!isStarted || !WaitFor(fd, POLLOUT, deadline) || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 ||
        error != 0) {
      close(fd);
      fd = -1;
    }
  }
  freeaddrinfo(found);
  return fd;
}

// On a non-blocking socket SSL_connect returns whenever it would have to wait, so it is called
// again once the socket is ready in the direction it asked for. Any other reason, or a passed
// deadline, ends the handshake.
bool Handshake(SSL* ssl, int fd, Clock::time_point deadline) {
  for (;;) {
    const int result = SSL_connect(ssl);
    if (result == 1) {
      return true;
    }
    const int reason = SSL_get_error(ssl, result);
    const short events = reason == SSL_ERROR_WANT_READ ? POLLIN : reason == SSL_ERROR_WANT_WRITE ? POLLOUT : 0;
    if (events == 0 || !WaitFor(fd, events, deadline)) {
      return false;
    }
  }
}

// The list belongs to the SSL object and is not freed here; the DER bytes are copied, so the
// result outlives the connection. On the client side the server's own certificate comes first.
std::vector<std::string> PeerChain(SSL* ssl) {
  std::vector<std::string> chain;
  STACK_OF(X509)* certificates = SSL_get_peer_cert_chain(ssl);
  const int count = certificates ? sk_X509_num(certificates) : 0;
  for (int i = 0; i < count && chain.size() < kMaxChainLength; ++i) {
    // With a null pointer i2d_X509 allocates the buffer itself, so it has to be freed on each
    // pass.
    unsigned char* der = nullptr;
    const int length = i2d_X509(sk_X509_value(certificates, i), &der);
    if (length > 0) {
      chain.emplace_back(reinterpret_cast<const char*>(der), static_cast<std::size_t>(length));
    }
    OPENSSL_free(der);
  }
  return chain;
}

}  // namespace

std::vector<std::string> CertificateProbe::FetchChain(const std::string& host, int port,
                                                      std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  const int fd = Connect(host, port, deadline);
  if (fd < 0) {
    return {};
  }
  std::vector<std::string> chain;
  SSL_CTX* context = SSL_CTX_new(TLS_client_method());
  SSL* ssl = context ? SSL_new(context) : nullptr;
  if (ssl != nullptr) {
    // The handshake goes on whatever the certificate is, so a chain that would not verify is
    // returned too. A result says nothing about its validity.
    SSL_set_verify(ssl, SSL_VERIFY_NONE, nullptr);
    // A server with several names on one address picks its certificate by this name.
    SSL_set_tlsext_host_name(ssl, host.c_str());
    SSL_set_fd(ssl, fd);
    if (Handshake(ssl, fd, deadline)) {
      chain = PeerChain(ssl);
    }
    SSL_free(ssl);
  }
  SSL_CTX_free(context);
  // SSL_set_fd does not hand over ownership, so the socket is still open after SSL_free.
  close(fd);
  return chain;
}

// Splits an https URL into host and port, with 443 when none is given: the authority
// user@[::1]:8443 gives host ::1 and port 8443. On false the port may already have been
// overwritten, so callers must not use the outputs then.
bool CertificateProbe::SplitAddress(const std::string& url, std::string& host, int& port) {
  constexpr std::string_view kScheme = "https://";
  if (!url.starts_with(kScheme)) {
    return false;
  }
  const std::size_t hostStart = kScheme.size();
  const std::size_t authorityEnd = url.find_first_of("/?#", hostStart);
  std::string authority = url.substr(hostStart, authorityEnd == std::string::npos ? std::string::npos
                                                                                    : authorityEnd - hostStart);
  if (const auto at = authority.rfind('@'); at != std::string::npos) {
    authority.erase(0, at + 1);
  }
  port = 443;
  const std::size_t colon = authority.rfind(':');
  const std::size_t bracket = authority.rfind(']');
  // Colons inside the brackets of an IPv6 host are part of the host; only one after the closing
  // bracket starts a port.
  if (colon != std::string::npos && (bracket == std::string::npos || colon > bracket)) {
    const std::string portText = authority.substr(colon + 1);
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be a number, so an empty port and "80a" are both refused, as are 0 and
    // 65536.
    if (error != std::errc() || end != portText.data() + portText.size() || port <= 0 || port > 65535) {
      return false;
    }
    authority.erase(colon);
  }
  if (authority.size() > 2 && authority.front() == '[' && authority.back() == ']') {
    authority = authority.substr(1, authority.size() - 2);
  }
  host = authority;
  return !host.empty();
}

}  // namespace browser::requests
