#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "DatagramDecoder.h"
#include "DatagramListener.h"
#include "EventWriter.h"

namespace httplib {
class Server;
}

namespace services {

class EventStore;

// How much the tracking server holds on the way to the store.
struct TrackingLimits {
  std::size_t queuedDatagrams = 8192;  // events of both routes waiting for the store
  int receiveBufferBytes = 4 << 20;    // a burst waits here in the kernel
};

// Takes the program's tracking events over UDP (one zlib stream of a JSON
// object per datagram, its stream name in "_x") and over HTTPS
// (POST /v1/<stream> with a JSON object) and keeps each in the store as the
// compact text of the object received ("_x" included). Anything else is
// counted in the store by reason and dropped, and so is every event lost
// on the way: dropped by the kernel, refused by a full queue, refused by
// SQLite. The owner's thread calls its operations; datagrams arrive on the
// datagram thread, posts on the host's workers, and both go to the store
// through one EventWriter, so neither ever waits on the database: a post is
// answered once its event is queued.
//
//   TrackingServer tracking(store);
//   tracking.Register(httpsHost.Server());
//   if (!tracking.StartDatagrams("127.0.0.1", 39600, error)) ...
class TrackingServer {
 public:
  // The largest body taken, inflated or decoded; the program's are far smaller.
  static constexpr std::size_t kMaxBodyBytes = 16 * 1024;
  // The longest stream name taken.
  static constexpr std::size_t kMaxStreamChars = 64;

  // `store` must outlive this object and every server it registers on.
  explicit TrackingServer(EventStore& store, TrackingLimits limits = {});
  // Ends the datagram thread; routes already registered keep working (they
  // share the writer, which stores what is queued when the last goes).
  ~TrackingServer();
  TrackingServer(const TrackingServer&) = delete;
  TrackingServer& operator=(const TrackingServer&) = delete;

  // Receives datagrams on address:port (0 takes a free port) on a thread of
  // its own. Call once. False with a one-line `error` when it cannot.
  bool StartDatagrams(const std::string& address, int port, std::string& error);
  // The port datagrams are received on; 0 before StartDatagrams succeeds.
  int DatagramPort() const { return listener_.Port(); }

  // Adds POST /v1/<stream> (stream: up to kMaxStreamChars letters, digits, '_') to `https` and
  // caps that server's request bodies at kMaxBodyBytes. Replies {"code":0}
  // once the event is queued for the store, else {"code":1} with 413 (too
  // large), 400 (not a JSON object, unreadable, stream name too long) or 503
  // (the queue is full). Call before it serves.
  void Register(httplib::Server& https);

  // Whether `text` is a stream name both routes take.
  static bool IsStreamName(std::string_view text);

 private:
  void OnDatagrams(std::span<const std::string_view> datagrams);

  EventStore& store_;
  const TrackingLimits limits_;
  std::shared_ptr<EventWriter> writer_;  // shared with the routes registered
  DatagramDecoder decoder_;              // datagram thread only
  std::vector<NewEvent> decoded_;        // datagram thread only: one batch, its room reused
  DatagramListener listener_;            // last: its thread ends before the rest goes
};

}  // namespace services
