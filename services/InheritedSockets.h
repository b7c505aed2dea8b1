#pragma once

#include <string>

namespace services {

// The sockets this process was handed when it started, bound (and, for
// streams, listening) already: the socket-activation protocol, where
// $LISTEN_PID names this process and $LISTEN_FDS counts descriptors from 3.
// Whoever starts the services that way (the program, or a service manager)
// owns the ports from the first moment: clients that come before the
// services serve wait in the sockets' queues instead of being refused.
class InheritedSockets {
 public:
  // Takes them over (close-on-exec, the variables cleared). Call once, first
  // thing in main, before any thread runs.
  static void Adopt();
  // The handed socket of `type` (SOCK_STREAM, SOCK_DGRAM) bound to the
  // numeric `address` at `port`, non-blocking and no longer handed out
  // again; -1 when there is none.
  static int Take(const std::string& address, int port, int type);
};

}  // namespace services
