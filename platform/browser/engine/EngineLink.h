#pragma once

#include <json/value.h>

#include <atomic>
#include <functional>
#include <string>

#include "engine/EngineCommandLine.h"
#include "engine/EngineProcess.h"
#include "engine/IoThread.h"
#include "engine/ProtocolConnection.h"
#include "engine/UiTaskQueue.h"

namespace browser::engine {

// The running engine and the link to it: its process, the protocol
// connection whose reader thread reads its pipe, the IO thread, and which
// engine it is (its generation and the device scale it paints at). Engines
// come and go under one link: each Start begins a new generation.
//
//   link.Open(commandLine, logFile, onEvent, onEnded);
//   link.Start(deviceScale, home);   // when a page first needs an engine
//   link.Call("Target.createTarget", params, {}, onUiAnswer);
//   link.Stop();                     // idle, ended, or the runtime's end
//
// Open, Start, Stop, IsRunning and Scale on the UI thread; the rest on any
// thread.
class EngineLink {
 public:
  using UiAnswer = std::function<void(const Json::Value& result, const std::string& error)>;

  explicit EngineLink(UiTaskQueue& ui) : ui_(ui) {}
  EngineLink(const EngineLink&) = delete;
  EngineLink& operator=(const EngineLink&) = delete;

  // `onEvent` gets every engine event on the reader thread; `onEnded` runs
  // on the UI thread when the running engine ended by itself (its pipe
  // closed), for the owner to Stop the link.
  void Open(EngineCommandLine commandLine, std::string logFile, ProtocolConnection::EventSink onEvent,
            std::function<void()> onEnded);

  // Starts an engine painting at `deviceScale`, with HOME set to `home`
  // when not empty; false when it could not start.
  bool Start(float deviceScale, const std::string& home);
  // Ends the engine and joins the reader and the IO thread, serving this
  // thread's loop meanwhile (they may wait for it). False when none ran.
  bool Stop();
  bool IsRunning() const { return process_.IsRunning(); }

  // The device scale the running engine paints at (the one it started with).
  float Scale() const { return scale_; }
  // Counts engine starts; answers and events of an older engine are stale.
  int Generation() const { return generation_; }
  // Whether the reader thread should stop waiting for anything.
  bool IsStopping() const { return connection_.IsStopping(); }
  // Runs the handlers' callbacks off the UI thread while an engine runs.
  IoThread& Io() { return io_; }

  // Send-and-forget, or with the answer on the reader thread.
  bool Send(const std::string& method, const Json::Value& params, const std::string& sessionId = {},
            ProtocolConnection::AnswerCallback onReaderAnswer = {});
  // The answer arrives as a UI task.
  bool Call(const std::string& method, const Json::Value& params, const std::string& sessionId, UiAnswer onAnswer);

 private:
  // Reader thread.
  void OnClosed();

  UiTaskQueue& ui_;
  EngineCommandLine commandLine_;
  std::string logFile_;
  ProtocolConnection::EventSink onEvent_;
  std::function<void()> onEnded_;
  EngineProcess process_;
  IoThread io_;
  ProtocolConnection connection_;
  std::atomic<int> generation_{0};
  float scale_ = 1.0f;
};

}  // namespace browser::engine
