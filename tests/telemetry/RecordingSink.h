#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "SendLogSink.h"

namespace telemetry {

// The texts a sender writes to its log sink, in order; any thread.
class RecordingSink final : public SendLogSink {
 public:
  void Write(const std::string& text) override {
    std::lock_guard lock(mutex_);
    texts_.push_back(text);
  }
  std::vector<std::string> Texts() const {
    std::lock_guard lock(mutex_);
    return texts_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> texts_;
};

}  // namespace telemetry
