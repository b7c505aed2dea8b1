#pragma once

#include <json/value.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace browser::engine {

// The DevTools protocol over the engine's pipe: JSON messages, each ended
// by a NUL byte. One reader thread reads them; answers go to the callback
// given with the call, events to the event sink, both on the reader thread.
// Send may be called from any thread (writes are serialised); Start and Stop
// from the thread that owns the connection (the UI thread).
//
// Input is checked: a message over kMaxMessageBytes or text that is not a
// JSON protocol message ends the connection as a broken engine would.
class ProtocolConnection {
 public:
  // The answer's "result", or an empty value and the error's message.
  using AnswerCallback = std::function<void(const Json::Value& result, const std::string& error)>;
  // method, params, sessionId ("" for the browser's own events).
  using EventSink = std::function<void(const std::string&, const Json::Value&, const std::string&)>;

  static constexpr std::size_t kMaxMessageBytes = 64u << 20;

  ProtocolConnection() = default;
  ~ProtocolConnection();
  ProtocolConnection(const ProtocolConnection&) = delete;
  ProtocolConnection& operator=(const ProtocolConnection&) = delete;

  // Reads `socket` (not owned) until it ends or Stop; on the reader thread,
  // `onClosed` runs once when the engine's side ended by itself, and
  // `onFinished` as the reader's last act in any case.
  void Start(int socket, EventSink events, std::function<void()> onClosed, std::function<void()> onFinished);
  // Ends the reader and joins it; later sends are dropped. The reader may
  // be waiting for the calling thread (an IO callback's synchronous window
  // message): `serveWhile` keeps serving it until the reader finished.
  using Server = std::function<void(const std::function<bool()>& isFinished)>;
  void Stop(const Server& serveWhile = {});
  // The reader thread's own stop flag: a reader waiting for another thread
  // gives up when it is set.
  bool IsStopping() const { return stopping_; }

  // Sends a command; `onAnswer` (may be empty) runs on the reader thread
  // when its answer arrives, never when the connection ends first.
  // False when the connection is closed.
  bool Send(const std::string& method, const Json::Value& params, const std::string& sessionId = {},
            AnswerCallback onAnswer = {});

 private:
  void ReadLoop();
  // False on a message that is not a protocol message.
  bool Dispatch(std::string_view text);

  int socket_ = -1;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> closed_{true};
  EventSink events_;
  std::function<void()> onClosed_;
  std::function<void()> onFinished_;
  std::atomic<bool> isFinished_{true};
  std::mutex writeMutex_;
  std::mutex answersMutex_;
  std::int64_t nextId_ = 1;
  std::map<std::int64_t, AnswerCallback> answers_;
};

}  // namespace browser::engine
