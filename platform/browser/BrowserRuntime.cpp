#include "BrowserRuntime.h"

#include <cstdio>

#include "MessageLoop.h"
#include "page/PageBrowser.h"

namespace browser {

namespace {

// The switches the program adds to the engine's command line.
std::vector<std::string> AppSwitches(const CefRefPtr<CefApp>& app) {
  const auto commandLine = CefCommandLine::CreateCommandLine();
  if (app) {
    app->OnBeforeCommandLineProcessing("", commandLine);
  }
  const std::vector<std::string> argv = commandLine->GetArgv();
  return {argv.begin() + 1, argv.end()};
}

}  // namespace

BrowserRuntime& BrowserRuntime::Get() {
  static BrowserRuntime* runtime = new BrowserRuntime();  // never destroyed: late callbacks still find it
  return *runtime;
}

bool BrowserRuntime::Initialize(const CefSettings& settings, CefRefPtr<CefApp> app) {
  if (isRunning_) {
    return true;
  }
  const std::string executable = engine::EngineProcess::FindExecutable(settings.browser_subprocess_path);
  if (executable.empty()) {
    std::fprintf(stderr, "emberwatch: no browser engine can run (%s); pages stay empty\n",
                 settings.browser_subprocess_path.empty() ? "chromium-headless-shell or chromium not installed"
                                                          : settings.browser_subprocess_path.c_str());
    return false;
  }
  if (os::MessageLoop::Current() == nullptr || !ui_.Open()) {
    std::fprintf(stderr, "emberwatch: the browser runtime needs a message loop on its thread\n");
    return false;
  }
  idle_.Open(settings.engine_idle_seconds, [this] { OnIdle(); });
  OpenEngineLink(settings, executable, app);
  engineHome_.Configure(settings.trusted_authorities_file, settings.cache_path);
  sessionSetUp_.ChooseNames();
  isRunning_ = true;
  if (app) {
    if (const auto handler = app->GetBrowserProcessHandler()) {
      handler->OnContextInitialized();
    }
  }
  return true;
}

void BrowserRuntime::OpenEngineLink(const CefSettings& settings, const std::string& executable,
                                    const CefRefPtr<CefApp>& app) {
  engine::EngineCommandLine commandLine(executable, AppSwitches(app), settings.cache_path, !settings.log_file.empty());
  engine_.Open(
      std::move(commandLine), settings.log_file,
      [this](const std::string& method, const Json::Value& params, const std::string& sessionId) {
        sessions_.OnEngineEvent(method, params, sessionId);
      },
      [this] { StopEngine(true); });
}

void BrowserRuntime::Shutdown() {
  if (!isRunning_) {
    return;
  }
  for (const auto& browser : browsers_.All()) {
    browser->CloseNow();
  }
  ui_.RunPending();  // the closed browsers' OnBeforeClose
  StopEngine(false);
  isRunning_ = false;
  ui_.Close();
  idle_.Close();
  schemes_.Clear();
  pageWindowOpener_ = nullptr;
}

void BrowserRuntime::SetQueryFunctionNames(const std::string& query, const std::string& cancel) {
  sessionSetUp_.SetQueryFunctionNames(query, cancel);
}

bool BrowserRuntime::EnsureEngine(float deviceScale) {
  if (!isRunning_) {
    return false;
  }
  if (engine_.IsRunning()) {
    return true;
  }
  if (!engine_.Start(deviceScale, engineHome_.Path())) {
    return false;
  }
  sessions_.WatchTargets();
  UpdateIdle();
  return true;
}

void BrowserRuntime::StopEngine(bool isUnexpected) {
  if (!engine_.Stop()) {
    return;
  }
  sessions_.Clear();
  for (const auto& browser : browsers_.All()) {
    browser->OnEngineLost(isUnexpected);
  }
}

void BrowserRuntime::UpdateIdle() {
  if (isRunning_) {
    idle_.Update(engine_.IsRunning() && !browsers_.IsEngineNeeded());
  }
}

void BrowserRuntime::OnIdle() {
  if (!browsers_.IsEngineNeeded()) {
    StopEngine(false);
  }
}

bool BrowserRuntime::Send(const std::string& method, const Json::Value& params, const std::string& sessionId,
                          engine::ProtocolConnection::AnswerCallback onReaderAnswer) {
  return engine_.Send(method, params, sessionId, std::move(onReaderAnswer));
}

bool BrowserRuntime::Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
                          UiAnswer onAnswer) {
  return engine_.Call(method, params, sessionId, std::move(onAnswer));
}

void BrowserRuntime::BindSession(const std::string& sessionId, const std::weak_ptr<page::PageBrowser>& browser) {
  sessions_.Bind(sessionId, browser);
}

void BrowserRuntime::UnbindSession(const std::string& sessionId) { sessions_.Unbind(sessionId); }

void BrowserRuntime::SetUpSession(const std::string& sessionId, bool isPage, std::function<void()> onReady) {
  sessionSetUp_.SetUp(sessionId, isPage, std::move(onReady));
}

void BrowserRuntime::OpenPageWindow(const std::string& url, const std::string& title, os::HWND owner) {
  if (pageWindowOpener_) {
    pageWindowOpener_(url, title, owner);
  }
}

}  // namespace browser
