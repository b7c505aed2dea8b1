#include "EventWriter.h"

#include <algorithm>
#include <iterator>

namespace services {

EventWriter::EventWriter(EventStore& store, std::size_t capacity)
    : store_(store), capacity_(capacity), thread_(&EventWriter::Run, this) {}

EventWriter::~EventWriter() {
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  changed_.notify_one();
  thread_.join();
}

bool EventWriter::Push(NewEvent event) {
  {
    std::lock_guard lock(mutex_);
    if (queue_.size() < capacity_) {
      queue_.push_back(std::move(event));
      changed_.notify_one();
      return true;
    }
  }
  store_.CountDropped(DropReason::kQueueFull);
  return false;
}

void EventWriter::Run() {
  std::vector<NewEvent> batch;
  std::unique_lock lock(mutex_);
  while (true) {
    changed_.wait_for(lock, kFlushInterval, [this] { return isStopping_ || !queue_.empty(); });
    // When stopping, everything left goes in one last attempt.
    const std::size_t count = isStopping_ ? queue_.size() : std::min(queue_.size(), kMaxBatch);
    batch.assign(std::make_move_iterator(queue_.begin()), std::make_move_iterator(queue_.begin() + count));
    queue_.erase(queue_.begin(), queue_.begin() + count);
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
