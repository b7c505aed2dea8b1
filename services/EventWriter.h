#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "EventStore.h"

namespace services {

// Stores events on a thread of its own, so whoever receives them never
// waits on the database: Push queues events (refusing, counted as
// "queue_full", what comes while `capacity` are waiting), and the thread
// takes everything queued at once and stores it in one transaction. A batch
// SQLite refuses is counted as "store_failed". Drop counts made elsewhere
// are written with the next batch, or within kFlushInterval when none comes.
//
//   EventWriter writer(store, 8192);
//   writer.Push({nowMs, "udp", "gearloft_track", body});
class EventWriter {
 public:
  static constexpr std::chrono::milliseconds kFlushInterval{200};

  // `store` must outlive this object.
  EventWriter(EventStore& store, std::size_t capacity);
  // Stores what is still queued (one attempt), then ends the thread.
  ~EventWriter();
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;

  // Any thread. False when the queue is full (the event is counted dropped).
  bool Push(NewEvent event);
  // Any thread. Queues `events` in their order, as many as there is room
  // for, the rest counted dropped; how many were refused. Leaves `events`
  // empty, its room kept for the caller's next batch.
  std::size_t Push(std::vector<NewEvent>& events);

 private:
  void Run();
  void Store(std::vector<NewEvent>& batch);

  EventStore& store_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<NewEvent> queue_;  // oldest first
  bool isStopping_ = false;
  std::thread thread_;  // last: starts when the rest is ready
};

}  // namespace services
