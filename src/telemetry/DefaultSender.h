#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include <json/value.h>

#include "SendBase.h"
#include "TrackingEndpoint.h"

namespace telemetry {

// Sends events from a thread of its own, one at a time in the order they
// were handed over, to the tracking endpoint: an HTTPS POST (up to three
// attempts) or one zlib-compressed UDP datagram. Events that cannot be
// delivered are dropped; nothing is stored.
//
//   DefaultSender sender(nullptr);  // endpoint from the settings
//   sender.Send(kEventChannel, kDatagramTransport, "open", &bag, trackId);
class DefaultSender final : public SendBase {
 public:
  // At most this many events wait; later ones are dropped until the queue
  // drains, so memory stays bounded while the network is down.
  static constexpr std::size_t kMaxQueuedEvents = 10000;

  // Starts the sending thread. `sink` (may be null) must outlive the sender.
  explicit DefaultSender(SendLogSink* sink,
                         TrackingEndpoint endpoint = TrackingEndpoint::FromSettings());
  // Stops the thread, cutting short an HTTPS attempt in progress at once,
  // and joins it; queued events are discarded.
  ~DefaultSender() override;

  // Any thread; never waits for the network. The body is the bag's members
  // plus "type":"track", "x_event_id" and "track_id". False, with nothing
  // queued, when the endpoint has no address, the channel has no stream, the
  // transport is unknown, the bag is null or unreadable, or the queue is full.
  bool Send(std::int32_t channel, std::int32_t transport, const std::string& eventId,
            PropertiesBase* bag, std::int32_t trackId) override;

 private:
  struct SendItem {
    std::int32_t channel;
    std::int32_t transport;
    Json::Value body;
  };

  bool Enqueue(SendItem item);
  // Waits for the next item; empty once stopping.
  std::optional<SendItem> Dequeue();
  void Run();
  void PostHttps(const SendItem& item);
  bool PostOnce(const std::string& url, const std::string& text);
  void SendDatagram(const SendItem& item);
  // The learned address once there is one, else the configured one. HTTPS
  // keeps the configured name in its address and pins the learned one.
  const std::string& Address() const;
  void Log(const std::string& text) const;

  const TrackingEndpoint endpoint_;
  std::atomic<bool> stopping_{false};
  std::mutex queueMutex_;
  std::condition_variable queueSignal_;
  std::deque<SendItem> queue_;
  std::string resolvedAddress_;  // numeric, learned from the first connection; sending thread only
  std::thread thread_;           // last: starts once the rest exists
};

}  // namespace telemetry
