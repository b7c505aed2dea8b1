#pragma once

#include <cstdint>
#include <string>

#include "PropertiesBase.h"
#include "SendLogSink.h"

namespace telemetry {

// Turns finished events into wire bodies and transmits them.
class SendBase {
 public:
  virtual ~SendBase() = default;
  SendBase(const SendBase&) = delete;
  SendBase& operator=(const SendBase&) = delete;

  // Hands one event over; `bag` has been read completely when this returns.
  // Any thread. False when the event was dropped at once.
  virtual bool Send(std::int32_t channel, std::int32_t transport, const std::string& eventId,
                    PropertiesBase* bag, std::int32_t trackId) = 0;

 protected:
  // `sink` (not owned, may be null) must outlive the sender.
  explicit SendBase(SendLogSink* sink) : logSink_(sink) {}
  SendLogSink* LogSink() const { return logSink_; }

 private:
  SendLogSink* const logSink_;
};

}  // namespace telemetry
