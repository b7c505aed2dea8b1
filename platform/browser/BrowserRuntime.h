#pragma once

#include <json/value.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "CefApp.h"
#include "CefRuntime.h"
#include "engine/EngineLink.h"
#include "engine/IdleCountdown.h"
#include "engine/UiTaskQueue.h"
#include "page/BrowserRegistry.h"
#include "page/PageRuntime.h"
#include "page/SessionRouter.h"
#include "page/SessionSetUp.h"
#include "requests/EngineHome.h"
#include "requests/SchemeRegistry.h"

namespace browser {

// The process-wide runtime, put together: the UI task queue, the engine
// link and its idle count-down, the browsers, the routing and set-up of
// their sessions, the scheme registry, the page-window opener. The engine
// starts when a browser first needs it (EnsureEngine) and ends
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

  void SetQueryFunctionNames(const std::string& query, const std::string& cancel);
  void AddBrowser(const CefRefPtr<page::PageBrowser>& browser) { browsers_.Add(browser); }
  int NextBrowserId() { return browsers_.NextId(); }

  // page::PageRuntime and requests::RequestRuntime, whose headers tell the
  // threads; each call goes to the one part that does it.
  engine::UiTaskQueue& Ui() override { return ui_; }
  engine::IoThread& Io() override { return engine_.Io(); }
  requests::SchemeRegistry& Schemes() override { return schemes_; }
  const std::string& BindingName() const override { return sessionSetUp_.BindingName(); }
  const std::string& AnswerName() const override { return sessionSetUp_.AnswerName(); }
  void RemoveBrowser(int id) override { browsers_.Remove(id); }
  bool EnsureEngine(float deviceScale) override;
  float EngineScale() const override { return engine_.Scale(); }
  int EngineGeneration() const override { return engine_.Generation(); }
  bool IsStopping() const override { return engine_.IsStopping(); }
  void UpdateIdle() override;
  bool Send(const std::string& method, const Json::Value& params, const std::string& sessionId = {},
            engine::ProtocolConnection::AnswerCallback onReaderAnswer = {}) override;
  bool Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
            UiAnswer onAnswer) override;
  void BindSession(const std::string& sessionId, const std::weak_ptr<page::PageBrowser>& browser) override;
  void UnbindSession(const std::string& sessionId) override;
  void SetUpSession(const std::string& sessionId, bool isPage, std::function<void()> onReady) override;
  void OpenPageWindow(const std::string& url, const std::string& title, os::HWND owner) override;

  void SetPageWindowOpener(CefPageWindowOpener opener) { pageWindowOpener_ = std::move(opener); }

 private:
  BrowserRuntime() = default;

  void OpenEngineLink(const CefSettings& settings, const std::string& executable, const CefRefPtr<CefApp>& app);
  // Ends the engine; browsers are told when it ended unexpectedly.
  void StopEngine(bool isUnexpected);
  void OnIdle();

  std::atomic<bool> isRunning_{false};
  engine::UiTaskQueue ui_;
  engine::EngineLink engine_{ui_};
  engine::IdleCountdown idle_;
  requests::EngineHome engineHome_;
  requests::SchemeRegistry schemes_;
  page::BrowserRegistry browsers_;
  page::SessionRouter sessions_{*this};
  page::SessionSetUp sessionSetUp_{*this};
  CefPageWindowOpener pageWindowOpener_;
};

}  // namespace browser
