#pragma once

#include <json/value.h>

#include <string>

#include "engine/IoThread.h"
#include "engine/ProtocolConnection.h"
#include "engine/UiTaskQueue.h"
#include "requests/SchemeRegistry.h"

namespace browser::requests {

// What the paused requests of a page need of the process-wide runtime: the
// engine to send to, the threads to hand work to, the scheme registry.
// Any thread.
class RequestRuntime {
 public:
  virtual engine::UiTaskQueue& Ui() = 0;
  // Runs the handlers' callbacks off the UI thread while an engine runs.
  virtual engine::IoThread& Io() = 0;
  virtual SchemeRegistry& Schemes() = 0;
  // Whether a thread should stop waiting for anything.
  virtual bool IsStopping() const = 0;
  // Send-and-forget, or with the answer on the reader thread.
  virtual bool Send(const std::string& method, const Json::Value& params, const std::string& sessionId = {},
                    engine::ProtocolConnection::AnswerCallback onReaderAnswer = {}) = 0;

 protected:
  ~RequestRuntime() = default;
};

}  // namespace browser::requests
