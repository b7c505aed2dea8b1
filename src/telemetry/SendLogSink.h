#pragma once

#include <string>

namespace telemetry {

// Receives the texts of the sender's HTTPS route: each attempt's reply
// ("" when it failed) and the body of a delivered event. Called on the
// sender's thread only.
class SendLogSink {
 public:
  virtual ~SendLogSink() = default;
  virtual void Write(const std::string& text) = 0;

 protected:
  SendLogSink() = default;
  SendLogSink(const SendLogSink&) = default;
  SendLogSink& operator=(const SendLogSink&) = default;
};

}  // namespace telemetry
