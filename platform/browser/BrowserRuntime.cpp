#include "BrowserRuntime.h"

#include <sys/random.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "requests/EngineTrustStore.h"
#include "JsonFields.h"
#include "MessageLoop.h"
#include "page/PageBrowser.h"
#include "page/PageScript.h"
#include "Translation.h"
#include "WindowApi.h"

namespace browser {

namespace {

constexpr std::uintptr_t kIdleTimerId = 1;

// Switches that keep the engine from calling out of the machine on its own
// and from doing work nobody sees.
constexpr const char* kQuietSwitches[] = {
    "--disable-background-networking",
    "--disable-component-update",
    "--disable-sync",
    "--no-first-run",
    "--no-default-browser-check",
    "--no-pings",
    "--disable-domain-reliability",
    "--metrics-recording-only",
    "--disable-breakpad",
    "--disable-client-side-phishing-detection",
    "--disable-default-apps",
    "--disable-extensions",
    "--safebrowsing-disable-auto-update",
    "--disable-features=OptimizationHints,MediaRouter,Translate,AutofillServerCommunication",
    "--mute-audio",
};

// Names of ours in the page's global scope, unguessable to page scripts.
std::string PrivateName(const std::string& prefix) {
  unsigned char bytes[8] = {};
  if (getrandom(bytes, sizeof bytes, 0) != static_cast<ssize_t>(sizeof bytes)) {
    return prefix + std::to_string(getpid());
  }
  std::string name = prefix;
  for (const unsigned char byte : bytes) {
    constexpr const char* kHex = "0123456789abcdef";
    name += kHex[byte >> 4];
    name += kHex[byte & 0xF];
  }
  return name;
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
  executable_ = engine::EngineProcess::FindExecutable(settings.browser_subprocess_path);
  if (executable_.empty()) {
    std::fprintf(stderr, "emberwatch: no browser engine can run (%s); pages stay empty\n",
                 settings.browser_subprocess_path.empty() ? "chromium-headless-shell or chromium not installed"
                                                          : settings.browser_subprocess_path.c_str());
    return false;
  }
  if (os::MessageLoop::Current() == nullptr || !ui_.Open()) {
    std::fprintf(stderr, "emberwatch: the browser runtime needs a message loop on its thread\n");
    return false;
  }
  timerWindow_ = os::CreateMessageWindow(&BrowserRuntime::TimerWindowProc);
  settings_ = settings;
  const auto commandLine = CefCommandLine::CreateCommandLine();
  if (app) {
    app->OnBeforeCommandLineProcessing("", commandLine);
  }
  const std::vector<std::string> argv = commandLine->GetArgv();
  appSwitches_.assign(argv.begin() + 1, argv.end());
  bindingName_ = PrivateName("__ewBinding");
  answerName_ = PrivateName("__ewAnswer");
  pageScript_ = page::PageScript::Build(bindingName_, answerName_, queryFunction_, cancelFunction_);
  isRunning_ = true;
  if (app) {
    if (const auto handler = app->GetBrowserProcessHandler()) {
      handler->OnContextInitialized();
    }
  }
  return true;
}

void BrowserRuntime::Shutdown() {
  if (!isRunning_) {
    return;
  }
  for (const auto& browser : Browsers()) {
    browser->CloseNow();
  }
  ui_.RunPending();  // the closed browsers' OnBeforeClose
  StopEngine(false);
  isRunning_ = false;
  ui_.Close();
  if (timerWindow_ != 0) {
    os::DestroyWindow(timerWindow_);
    timerWindow_ = 0;
  }
  isIdleTimerSet_ = false;
  schemes_.Clear();
  pageWindowOpener_ = nullptr;
}

void BrowserRuntime::SetQueryFunctionNames(const std::string& query, const std::string& cancel) {
  queryFunction_ = query;
  cancelFunction_ = cancel;
  if (!bindingName_.empty()) {
    pageScript_ = page::PageScript::Build(bindingName_, answerName_, queryFunction_, cancelFunction_);
  }
}

void BrowserRuntime::AddBrowser(const CefRefPtr<page::PageBrowser>& browser) {
  std::lock_guard lock(mutex_);
  browsers_[browser->GetIdentifier()] = browser;
}

void BrowserRuntime::RemoveBrowser(int id) {
  std::lock_guard lock(mutex_);
  browsers_.erase(id);
}

std::vector<CefRefPtr<page::PageBrowser>> BrowserRuntime::Browsers() const {
  std::lock_guard lock(mutex_);
  std::vector<CefRefPtr<page::PageBrowser>> browsers;
  for (const auto& [id, browser] : browsers_) {
    browsers.push_back(browser);
  }
  return browsers;
}

std::vector<std::string> BrowserRuntime::EngineCommandLine(const std::string& executable, float deviceScale) const {
  std::vector<std::string> argv{executable};
  if (engine::EngineProcess::NeedsHeadlessSwitch(executable)) {
    argv.emplace_back("--headless");
  }
  argv.emplace_back("--remote-debugging-pipe");
  argv.insert(argv.end(), appSwitches_.begin(), appSwitches_.end());
  if (!settings_.cache_path.empty()) {
    argv.push_back("--user-data-dir=" + settings_.cache_path);
  }
  if (!settings_.log_file.empty()) {
    // The engine's own log goes to its standard error, which the runtime
    // keeps in the log file within bounds; with a log file of its own the
    // engine would grow it, and a debug log in its profile, without end.
    argv.emplace_back("--enable-logging=stderr");
  }
  argv.insert(argv.end(), std::begin(kQuietSwitches), std::end(kQuietSwitches));
  // Pages speak the program's language: they read navigator.language, which
  // the headless shell takes from --accept-lang only; --lang sets the
  // engine's own locale.
  const std::string language = os::ShownLanguage();
  argv.push_back("--lang=" + language);
  argv.push_back("--accept-lang=" + language);
  if (deviceScale > 0 && deviceScale != 1.0f) {
    // Without it the engine paints its screencast in logical pixels, which
    // would have to be stretched.
    argv.push_back("--force-device-scale-factor=" + std::to_string(deviceScale));
  }
  // The engine's own sandbox stays on; it refuses to start as root with it.
  if (geteuid() == 0) {
    argv.emplace_back("--no-sandbox");
  }
  return argv;
}

const std::string& BrowserRuntime::EngineHome() {
  if (engineHome_) {
    return *engineHome_;
  }
  engineHome_.emplace();
  if (settings_.trusted_authorities_file.empty()) {
    return *engineHome_;
  }
  const std::filesystem::path home = std::filesystem::path(settings_.cache_path) / "engine-home";
  std::string error;
  if (requests::EngineTrustStore::Build(settings_.trusted_authorities_file, home, error)) {
    *engineHome_ = home.string();
  } else {
    std::fprintf(stderr, "emberwatch: pages of the authorities in %s are not trusted: %s\n",
                 settings_.trusted_authorities_file.c_str(), error.c_str());
  }
  return *engineHome_;
}

bool BrowserRuntime::EnsureEngine(float deviceScale) {
  if (!isRunning_) {
    return false;
  }
  if (engine_.IsRunning()) {
    return true;
  }
  if (!engine_.Start(EngineCommandLine(executable_, deviceScale), settings_.log_file, EngineHome())) {
    return false;
  }
  engineScale_ = deviceScale > 0 ? deviceScale : 1.0f;
  ++generation_;
  const auto wakeUiThread = [this] { ui_.Post([] {}); };
  io_.Start(wakeUiThread);
  connection_.Start(
      engine_.Socket(),
      [this](const std::string& method, const Json::Value& params, const std::string& sessionId) {
        OnEngineEvent(method, params, sessionId);
      },
      [this] { OnEngineClosed(); }, wakeUiThread);
  Json::Value discover(Json::objectValue);
  discover["discover"] = true;
  Send("Target.setDiscoverTargets", discover);
  UpdateIdle();
  return true;
}

void BrowserRuntime::StopEngine(bool isUnexpected) {
  if (!engine_.IsRunning()) {
    return;
  }
  // The reader and the IO thread may wait for this thread: its loop turns
  // until each has finished.
  const auto serve = [](const std::function<bool()>& isFinished) {
    if (auto* loop = os::MessageLoop::Current()) {
      loop->Serve(isFinished);
    }
  };
  connection_.Stop(serve);
  io_.Stop(serve);
  engine_.Stop();
  {
    std::lock_guard lock(mutex_);
    sessions_.clear();
  }
  for (const auto& browser : Browsers()) {
    browser->OnEngineLost(isUnexpected);
  }
}

void BrowserRuntime::UpdateIdle() {
  if (!isRunning_ || timerWindow_ == 0) {
    return;
  }
  bool isNeeded = false;
  for (const auto& browser : Browsers()) {
    isNeeded = isNeeded || browser->NeedsEngine();
  }
  if (isNeeded || !engine_.IsRunning()) {
    if (isIdleTimerSet_) {
      os::KillTimer(timerWindow_, kIdleTimerId);
      isIdleTimerSet_ = false;
    }
  } else if (!isIdleTimerSet_) {
    const auto milliseconds = static_cast<unsigned>(std::max(settings_.engine_idle_seconds, 0)) * 1000u;
    os::SetTimer(timerWindow_, kIdleTimerId, std::max(milliseconds, 1u));
    isIdleTimerSet_ = true;
  }
}

void BrowserRuntime::OnIdleTimer() {
  os::KillTimer(timerWindow_, kIdleTimerId);
  isIdleTimerSet_ = false;
  for (const auto& browser : Browsers()) {
    if (browser->NeedsEngine()) {
      return;
    }
  }
  StopEngine(false);
}

os::LRESULT BrowserRuntime::TimerWindowProc(os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM) {
  if (message == os::WM_TIMER && wParam == kIdleTimerId) {
    Get().OnIdleTimer();
  }
  return 0;
}

bool BrowserRuntime::Send(const std::string& method, const Json::Value& params, const std::string& sessionId,
                          engine::ProtocolConnection::AnswerCallback onReaderAnswer) {
  return connection_.Send(method, params, sessionId, std::move(onReaderAnswer));
}

bool BrowserRuntime::Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
                          UiAnswer onAnswer) {
  return connection_.Send(method, params, sessionId,
                          [this, onAnswer = std::move(onAnswer)](const Json::Value& result, const std::string& error) {
                            ui_.Post([onAnswer, result, error] { onAnswer(result, error); });
                          });
}

void BrowserRuntime::BindSession(const std::string& sessionId, const std::weak_ptr<page::PageBrowser>& browser) {
  std::lock_guard lock(mutex_);
  sessions_[sessionId] = browser;
}

void BrowserRuntime::UnbindSession(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  sessions_.erase(sessionId);
}

void BrowserRuntime::SetUpSession(const std::string& sessionId, bool isPage, std::function<void()> onReady) {
  std::vector<std::pair<std::string, Json::Value>> commands;
  Json::Value binding(Json::objectValue);
  binding["name"] = bindingName_;
  commands.emplace_back("Runtime.addBinding", binding);
  Json::Value script(Json::objectValue);
  script["source"] = pageScript_;
  script["runImmediately"] = true;
  commands.emplace_back("Page.addScriptToEvaluateOnNewDocument", script);
  for (const char* domain : {"Page.enable", "Runtime.enable", "Network.enable"}) {
    commands.emplace_back(domain, Json::Value(Json::objectValue));
  }
  Json::Value pattern(Json::objectValue);
  pattern["urlPattern"] = "*";
  pattern["requestStage"] = "Request";
  Json::Value fetch(Json::objectValue);
  fetch["patterns"].append(pattern);
  commands.emplace_back("Fetch.enable", fetch);
  Json::Value autoAttach(Json::objectValue);
  autoAttach["autoAttach"] = true;
  autoAttach["waitForDebuggerOnStart"] = true;
  autoAttach["flatten"] = true;
  commands.emplace_back("Target.setAutoAttach", autoAttach);
  if (isPage) {
    Json::Value transparent(Json::objectValue);
    transparent["color"]["r"] = 0;
    transparent["color"]["g"] = 0;
    transparent["color"]["b"] = 0;
    transparent["color"]["a"] = 0;
    commands.emplace_back("Emulation.setDefaultBackgroundColorOverride", transparent);
    Json::Value drags(Json::objectValue);
    drags["enabled"] = true;
    commands.emplace_back("Input.setInterceptDrags", drags);
  }
  // The engine answers the domains from different threads, out of order;
  // the session is ready once every one of them answered.
  auto unanswered = std::make_shared<std::atomic<std::size_t>>(commands.size());
  auto ready = std::make_shared<std::function<void()>>(std::move(onReady));
  for (const auto& [method, params] : commands) {
    Send(method, params, sessionId, [unanswered, ready](const Json::Value&, const std::string&) {
      if (--*unanswered == 0) {
        (*ready)();
      }
    });
  }
}

void BrowserRuntime::OpenPageWindow(const std::string& url, const std::string& title, os::HWND owner) {
  if (pageWindowOpener_) {
    pageWindowOpener_(url, title, owner);
  }
}

void BrowserRuntime::OnEngineEvent(const std::string& method, const Json::Value& params,
                                   const std::string& sessionId) {
  if (sessionId.empty()) {
    if (method == "Target.targetCreated") {
      OnTargetCreated(params);
    }
    return;
  }
  std::shared_ptr<page::PageBrowser> browser;
  {
    std::lock_guard lock(mutex_);
    const auto found = sessions_.find(sessionId);
    if (found != sessions_.end()) {
      browser = found->second.lock();
    }
  }
  if (browser) {
    browser->OnEngineEvent(method, params, sessionId);
  }
}

// A page of ours opened another page (window.open, a link into a new
// window): the handler already had its say through Page.windowOpen, and no
// second page is ever kept.
void BrowserRuntime::OnTargetCreated(const Json::Value& params) {
  const Json::Value& info = json::Field(params, "targetInfo");
  if (json::Text(info, "type") == "page" && !json::Text(info, "openerId").empty()) {
    Json::Value close(Json::objectValue);
    close["targetId"] = json::Text(info, "targetId");
    Send("Target.closeTarget", close);
  }
}

void BrowserRuntime::OnEngineClosed() {
  const int generation = generation_;
  ui_.Post([this, generation] {
    if (generation == generation_) {
      StopEngine(true);
    }
  });
}

}  // namespace browser
