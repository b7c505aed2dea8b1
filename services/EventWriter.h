#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "EventStore.h"

namespace services {

// Stores events on a thread of its own, so whoever receives them never
// waits on the database: Push queues one (refusing it, counted as
// "queue_full", when `capacity` are waiting), and the thread stores what is
// queued in batches of one transaction each. A batch SQLite refuses is
// counted as "store_failed". Drop counts made elsewhere are written with the
// next batch, or within kFlushInterval when none comes.
//
//   EventWriter writer(store, 8192);
//   writer.Push({nowMs, "udp", "gearloft_track", body});
class EventWriter {
 public:
  static constexpr std::size_t kMaxBatch = 1024;
  static constexpr std::chrono::milliseconds kFlushInterval{200};

  // `store` must outlive this object.
  EventWriter(EventStore& store, std::size_t capacity);
  // Stores what is still queued (one attempt), then ends the thread.
  ~EventWriter();
  EventWriter(const EventWriter&) = delete;
  EventWriter& operator=(const EventWriter&) = delete;

  // Any thread. False when the queue is full (the event is counted dropped).
  bool Push(NewEvent event);

 private:
  void Run();
  void Store(std::vector<NewEvent>& batch);

  EventStore& store_;
  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::deque<NewEvent> queue_;
  bool isStopping_ = false;
  std::thread thread_;  // last: starts when the rest is ready
};

}  // namespace services
