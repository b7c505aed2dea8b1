#pragma once

#include <json/value.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "CefApp.h"
#include "CefRuntime.h"
#include "engine/EngineProcess.h"
#include "engine/IoThread.h"
#include "engine/ProtocolConnection.h"
#include "engine/UiTaskQueue.h"
#include "page/PageRuntime.h"
#include "requests/SchemeRegistry.h"

namespace browser {

// The process-wide side of the runtime: settings, the UI task queue, the
// engine process and its connection, the browsers and their sessions.
// The engine starts when a browser first needs it (EnsureEngine) and ends
// `engine_idle_seconds` after no browser needs it any more; browsers
// outlive engines and attach to the next one.
//
// One object for the life of the process (Get), so anything that fires late
// finds it; between CefInitialize and CefShutdown it is running.
// UI thread unless noted.
class BrowserRuntime final : public page::PageRuntime {
 public:
  static BrowserRuntime& Get();

  bool Initialize(const CefSettings& settings, CefRefPtr<CefApp> app);
  void Shutdown();
  // Any thread.
  bool IsRunning() const { return isRunning_; }

  engine::UiTaskQueue& Ui() override { return ui_; }
  // Runs the handlers' callbacks off the UI thread while an engine runs.
  engine::IoThread& Io() override { return io_; }
  requests::SchemeRegistry& Schemes() override { return schemes_; }
  // The names the script every frame gets uses. Any thread.
  const std::string& BindingName() const override { return bindingName_; }
  const std::string& AnswerName() const override { return answerName_; }
  void SetQueryFunctionNames(const std::string& query, const std::string& cancel);

  void AddBrowser(const CefRefPtr<page::PageBrowser>& browser);
  void RemoveBrowser(int id) override;
  int NextBrowserId() { return nextBrowserId_++; }

  // Starts the engine when it is not running; false when it cannot start.
  // The engine's screen pictures come at one device scale for all pages:
  // the scale of the page that starts it (others get their pictures scaled).
  bool EnsureEngine(float deviceScale) override;
  // The device scale the running engine paints at (the one it was started
  // with); pages ask it for their metrics, as it paints wrongly at another.
  float EngineScale() const override { return engineScale_; }
  // Counts engine starts; answers and events of an older engine are stale.
  // Any thread.
  int EngineGeneration() const override { return generation_; }
  // Whether the reader thread should stop waiting for anything. Any thread.
  bool IsStopping() const override { return connection_.IsStopping(); }
  // Starts or stops the idle count-down after a browser's needs changed.
  void UpdateIdle() override;

  // Any thread. Send-and-forget, or with the answer on the reader thread.
  bool Send(const std::string& method, const Json::Value& params, const std::string& sessionId = {},
            engine::ProtocolConnection::AnswerCallback onReaderAnswer = {}) override;
  // Any thread; the answer arrives as a UI task.
  bool Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
            UiAnswer onAnswer) override;

  // Any thread: routes a session's events to its browser.
  void BindSession(const std::string& sessionId, const std::weak_ptr<page::PageBrowser>& browser) override;
  void UnbindSession(const std::string& sessionId) override;
  // Any thread: every frame's session gets the same set-up; `onReady` runs
  // on the reader thread once the engine took all of it.
  void SetUpSession(const std::string& sessionId, bool isPage, std::function<void()> onReady) override;

  void SetPageWindowOpener(CefPageWindowOpener opener) { pageWindowOpener_ = std::move(opener); }
  void OpenPageWindow(const std::string& url, const std::string& title, os::HWND owner) override;

 private:
  BrowserRuntime() = default;

  std::vector<std::string> EngineCommandLine(const std::string& executable, float deviceScale) const;
  // Reader thread.
  void OnEngineEvent(const std::string& method, const Json::Value& params, const std::string& sessionId);
  void OnTargetCreated(const Json::Value& params);
  void OnEngineClosed();
  // Ends the engine; browsers are told when it ended unexpectedly.
  void StopEngine(bool isUnexpected);
  void OnIdleTimer();
  // Builds the engine's trust store once, before its first start.
  const std::string& EngineHome();
  std::vector<CefRefPtr<page::PageBrowser>> Browsers() const;
  static os::LRESULT TimerWindowProc(os::HWND, os::UINT, os::WPARAM, os::LPARAM);

  std::atomic<bool> isRunning_{false};
  CefSettings settings_;
  std::vector<std::string> appSwitches_;
  std::string executable_;
  // HOME of the engine, holding its trust store; empty for ours.
  std::optional<std::string> engineHome_;
  engine::UiTaskQueue ui_;
  os::HWND timerWindow_ = 0;
  bool isIdleTimerSet_ = false;
  requests::SchemeRegistry schemes_;
  engine::EngineProcess engine_;
  engine::IoThread io_;
  engine::ProtocolConnection connection_;
  std::atomic<int> generation_{0};
  float engineScale_ = 1.0f;
  std::string bindingName_;
  std::string answerName_;
  std::string queryFunction_ = "cefQuery";
  std::string cancelFunction_ = "cefQueryCancel";
  std::string pageScript_;
  CefPageWindowOpener pageWindowOpener_;
  int nextBrowserId_ = 1;

  mutable std::mutex mutex_;  // guards the maps below
  std::map<int, CefRefPtr<page::PageBrowser>> browsers_;
  std::map<std::string, std::weak_ptr<page::PageBrowser>> sessions_;
};

}  // namespace browser
