/*
 * Moves events from any number of pushing threads to the store through one bounded queue and one
 * thread. Push and Run share the queue under the mutex, and Run swaps the whole queue out before
 * storing, so pushing goes on during a transaction.
 */
#include "EventWriter.h"

#include <algorithm>
#include <iterator>

namespace services {

EventWriter::EventWriter(EventStore& store, std::size_t capacity)
    : store_(store), capacity_(capacity), thread_(&EventWriter::Run, this) {}

EventWriter::~EventWriter() {
  {
    // Set under the lock so the thread cannot miss the wake-up between its check and its wait.
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

bool EventWriter::Push(NewEvent event) {
  std::vector<NewEvent> events;
  events.push_back(std::move(event));
  return Push(events) == 0;
}

std::size_t EventWriter::Push(std::vector<NewEvent>& events) {
  std::size_t refused = 0;
  bool wasEmpty = false;
  {
    std::lock_guard lock(mutex_);
    // With capacity 8192 and 8190 waiting, a batch of 5 finds room for 2; its last 3 are refused.
    const std::size_t room = capacity_ - std::min(queue_.size(), capacity_);
    refused = events.size() - std::min(events.size(), room);
    events.resize(events.size() - refused);
    wasEmpty = queue_.empty();
    if (wasEmpty) {
      queue_.swap(events);  // the whole batch moves at once
    } else {
      queue_.insert(queue_.end(), std::make_move_iterator(events.begin()), std::make_move_iterator(events.end()));
    }
  }
  events.clear();
  // The thread waits only while the queue is empty.
  if (wasEmpty) {
    changed_.notify_one();
  }
  if (refused > 0) {
    store_.CountDropped(DropReason::kQueueFull, static_cast<std::int64_t>(refused));
  }
  return refused;
}

void EventWriter::Run() {
  std::vector<NewEvent> batch;
  std::unique_lock lock(mutex_);
  while (true) {
    // On a timeout the empty batch still goes to Store, which writes pending drop counts.
    changed_.wait_for(lock, kFlushInterval, [this] { return isStopping_ || !queue_.empty(); });
    // When stopping, everything left goes in one last attempt.
    batch.swap(queue_);
    const bool isLast = isStopping_;
    lock.unlock();
    Store(batch);
    if (isLast) {
      return;
    }
    lock.lock();
  }
}

void EventWriter::Store(std::vector<NewEvent>& batch) {
  if (!store_.AddBatch(batch)) {
    store_.CountDropped(DropReason::kStoreFailed, static_cast<std::int64_t>(batch.size()));
  }
  batch.clear();
}

}  // namespace services
