#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "DatagramListener.h"

namespace httplib {
class Server;
}

namespace services {

class EventStore;

// Takes the program's tracking events over UDP (one zlib stream of a JSON
// object per datagram, its stream name in "_x") and over HTTPS
// (POST /v1/<stream> with a JSON object) and keeps each in the store as the
// compact text of the object received ("_x" included). Anything else is
// counted in the store by reason and dropped. The owner's thread calls its
// operations; events arrive on the datagram thread and httplib's workers.
//
//   TrackingServer tracking(store);
//   tracking.Register(httpsHost.Server());
//   if (!tracking.StartDatagrams("127.0.0.1", 39600, error)) ...
class TrackingServer {
 public:
  // The largest body taken, inflated or decoded; the program's are far smaller.
  static constexpr std::size_t kMaxBodyBytes = 256 * 1024;

  // `store` must outlive this object and every server it registers on.
  explicit TrackingServer(EventStore& store);
  // Ends the datagram thread; routes already registered keep working.
  ~TrackingServer();
  TrackingServer(const TrackingServer&) = delete;
  TrackingServer& operator=(const TrackingServer&) = delete;

  // Receives datagrams on address:port (0 takes a free port) on a thread of
  // its own. Call once. False with a one-line `error` when it cannot.
  bool StartDatagrams(const std::string& address, int port, std::string& error);
  // The port datagrams are received on; 0 before StartDatagrams succeeds.
  int DatagramPort() const { return listener_.Port(); }

  // Adds POST /v1/<stream> (stream: letters, digits, '_') to `https` and
  // caps that server's request bodies at kMaxBodyBytes. Replies {"code":0}
  // when stored, else {"code":1} with 413 (too large), 400 (not a JSON
  // object, unreadable) or 500 (the store failed). Call before it serves.
  void Register(httplib::Server& https);

 private:
  void OnDatagram(std::string_view bytes);

  EventStore& store_;
  DatagramListener listener_;  // last: its thread ends before the rest goes
};

}  // namespace services
