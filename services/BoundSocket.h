#pragma once

#include <sys/socket.h>

#include <string>

namespace services {

// A socket of `type` (SOCK_STREAM, SOCK_DGRAM; non-blocking, close-on-exec)
// bound to `address` (a numeric address or host name) at `port` (0 takes a
// free one), with SO_REUSEADDR for streams: the one this process was handed
// for them when there is one (InheritedSockets), else a new one. -1 with a one-line `error` when
// the address does not resolve or no socket binds.
int OpenBoundSocket(const std::string& address, int port, int type, std::string& error);

// The port `fd` is bound to; 0 when it cannot be read.
int BoundPort(int fd);

// The numeric form of an IPv4 or IPv6 socket address and its port.
std::string NumericAddress(const sockaddr_storage& address, int& port);

}  // namespace services
