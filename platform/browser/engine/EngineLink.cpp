/*
 * Ties one engine process to its protocol connection and IO thread, and brings results back to the
 * UI thread. Open only stores what later starts need, so it comes before Start; Stop takes the
 * parts down again, and another Start may follow.
 */
#include "engine/EngineLink.h"

#include "MessageLoop.h"

namespace browser::engine {

void EngineLink::Open(EngineCommandLine commandLine, std::string logFile, ProtocolConnection::EventSink onEvent,
                      std::function<void()> onEnded) {
  commandLine_ = std::move(commandLine);
  logFile_ = std::move(logFile);
  onEvent_ = std::move(onEvent);
  onEnded_ = std::move(onEnded);
}

bool EngineLink::Start(float deviceScale, const std::string& home) {
  if (!process_.Start(commandLine_.ForScale(deviceScale), logFile_, home)) {
    return false;
  }
  scale_ = deviceScale > 0 ? deviceScale : 1.0f;
  // Counted before the reader starts, so that OnClosed on that thread already reads the new
  // engine's number.
  ++generation_;
  const auto wakeUiThread = [this] { ui_.Post([] {}); };
  io_.Start(wakeUiThread);
  connection_.Start(process_.Socket(), onEvent_, [this] { OnClosed(); }, wakeUiThread);
  return true;
}

bool EngineLink::Stop() {
  if (!process_.IsRunning()) {
    return false;
  }
  // The reader and the IO thread may wait for this thread: its loop turns
  // until each has finished.
  const auto serve = [](const std::function<bool()>& isFinished) {
    if (auto* loop = os::MessageLoop::Current()) {
      loop->Serve(isFinished);
    }
  };
  // The process goes last: its Stop closes the socket that the reader thread reads from.
  connection_.Stop(serve);
  io_.Stop(serve);
  process_.Stop();
  return true;
}

bool EngineLink::Send(const std::string& method, const Json::Value& params, const std::string& sessionId,
                      ProtocolConnection::AnswerCallback onReaderAnswer) {
  return connection_.Send(method, params, sessionId, std::move(onReaderAnswer));
}

bool EngineLink::Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
                      UiAnswer onAnswer) {
  return connection_.Send(method, params, sessionId,
                          [this, onAnswer = std::move(onAnswer)](const Json::Value& result, const std::string& error) {
                            ui_.Post([onAnswer, result, error] { onAnswer(result, error); });
                          });
}

// Notes the generation on the reader thread and compares it on the UI thread. If engine 1 closes
// but engine 2 has started before the task runs, 1 differs from 2 and the late notice is dropped.
void EngineLink::OnClosed() {
  const int generation = generation_;
  ui_.Post([this, generation] {
    if (generation == generation_) {
      onEnded_();
    }
  });
}

}  // namespace browser::engine
