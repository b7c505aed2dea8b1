#include "BrowserFixture.h"

#include <dirent.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "CefApp.h"
#include "CefRuntime.h"
#include "WindowApi.h"

namespace browser_test {

namespace {

std::unique_ptr<os::MessageLoop> loop;
std::unique_ptr<testing_support::TempDir> folder;
std::unique_ptr<PageServer> server;

std::string CommandLineOf(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/cmdline");
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Adds the switches the program's application object adds.
class ProgramSwitches : public CefApp {
 public:
  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override {
    if (processType.empty()) {
      commandLine->AppendSwitch("--disable-gpu");
      commandLine->AppendSwitch("--no-proxy-server");
      commandLine->AppendSwitchWithValue("--renderer-process-limit", "1");
      commandLine->AppendSwitch("--enable-media-stream");
      commandLine->AppendSwitch("process-per-site");
    }
  }
};

}  // namespace

bool BrowserFixture::StartRuntime(int idleSeconds) {
  CefSettings settings;
  settings.windowless_rendering_enabled = true;
  settings.cache_path = Profile().string();
  settings.log_file = (folder->Path() / "web.log").string();
  settings.engine_idle_seconds = idleSeconds;
  return CefInitialize(CefMainArgs{}, settings, std::make_shared<ProgramSwitches>(), nullptr);
}

void BrowserFixture::StopRuntime() { CefShutdown(); }

const std::filesystem::path& BrowserFixture::Profile() {
  static const std::filesystem::path profile = folder->Path() / "profile";
  return profile;
}

std::vector<int> BrowserFixture::EnginePids() {
  std::vector<int> pids;
  const std::string marker = "--user-data-dir=" + Profile().string();
  DIR* proc = opendir("/proc");
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    const int pid = std::atoi(entry->d_name);
    if (pid > 0 && pid != getpid() && CommandLineOf(pid).find(marker) != std::string::npos) {
      pids.push_back(pid);
    }
  }
  if (proc) {
    closedir(proc);
  }
  return pids;
}

bool BrowserFixture::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  const os::HWND ticker = os::CreateMessageWindow([](os::HWND, os::UINT, os::WPARAM, os::LPARAM) { return 0; });
  os::SetTimer(ticker, 1, 10);
  loop->RunUntil([&] { return condition() || std::chrono::steady_clock::now() >= end; });
  os::DestroyWindow(ticker);
  return condition();
}

void BrowserFixture::SetUpTestSuite() {
  loop = std::make_unique<os::MessageLoop>();
  loop->SetIdleHandler([] { cef_do_message_loop_work(); });
  folder = std::make_unique<testing_support::TempDir>();
  server = std::make_unique<PageServer>();
  ASSERT_TRUE(StartRuntime());
}

void BrowserFixture::TearDownTestSuite() {
  StopRuntime();
  server.reset();
  folder.reset();
  loop.reset();
}

PageServer& BrowserFixture::Server() { return *server; }

void BrowserFixture::SetUp() {
  client_ = BrowserTestClient::Make();
  ASSERT_TRUE(CreateBrowser(client_));
}

void BrowserFixture::TearDown() {
  if (client_ && client_->browser && !client_->isClosed) {
    client_->browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(PumpUntil([&] { return client_->isClosed; }));
  }
}

bool BrowserFixture::CreateBrowser(const std::shared_ptr<BrowserTestClient>& client, const std::string& url) {
  CefWindowInfo info;
  info.SetAsWindowless(0);
  return CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings{}) &&
         PumpUntil([&] { return client->browser != nullptr; });
}

bool BrowserFixture::Load(const std::string& url) {
  const std::size_t before = client_->loadEnds.size();
  client_->browser->GetMainFrame()->LoadURL(url);
  return PumpUntil([&] {
    for (std::size_t i = before; i < client_->loadEnds.size(); ++i) {
      if (client_->loadEnds[i].isMain && client_->loadEnds[i].url == url) {
        return true;
      }
    }
    return false;
  });
}

std::string BrowserFixture::Evaluate(const std::string& expression) {
  return EvaluateIn(client_->browser->GetMainFrame(), expression);
}

std::string BrowserFixture::EvaluateIn(const CefRefPtr<CefFrame>& frame, const std::string& expression) {
  const std::size_t before = client_->queries.size();
  frame->ExecuteJavaScript("cefQuery({request: 'value:' + String(" + expression + ")})", "", 0);
  std::string value;
  PumpUntil([&] {
    for (std::size_t i = before; i < client_->queries.size(); ++i) {
      if (client_->queries[i].request.starts_with("value:")) {
        value = client_->queries[i].request.substr(6);
        return true;
      }
    }
    return false;
  });
  return value;
}

}  // namespace browser_test

namespace browser_test {

bool BrowserFixture::EventuallyEvaluates(const std::string& expression, const std::string& expected) {
  const auto end = std::chrono::steady_clock::now() + kDeadline;
  std::string value;
  while (std::chrono::steady_clock::now() < end) {
    value = Evaluate(expression);
    if (value == expected) {
      return true;
    }
  }
  ADD_FAILURE() << expression << " is " << value << ", not " << expected;
  return false;
}

}  // namespace browser_test
