/*
 * Runs one browser runtime for a whole test suite and gives each test a browser of its own in it.
 * The suite's set-up makes the message loop, the folder and the page server before it starts the
 * runtime, and the tear-down stops the runtime first. Loading and evaluating are asynchronous: a
 * call is sent off, then the loop is pumped until the client has recorded the outcome or the
 * deadline passes. Engine processes are found through /proc by an environment variable they
 * inherit from the test.
 */
#include "BrowserFixture.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>

#include "CefApp.h"
#include "CefRuntime.h"
#include "PumpUntil.h"
#include "ReadFile.h"

namespace browser_test {

namespace {

// These exist only between SetUpTestSuite and TearDownTestSuite; the functions that dereference
// them must not be called outside that span.
std::unique_ptr<os::MessageLoop> loop;
std::unique_ptr<testing_support::TempDir> folder;
std::unique_ptr<PageServer> server;

constexpr const char* kMarkerVariable = "EMBERWATCH_TEST_ENGINE";

// The start time is kept beside the pid because the system reuses pids; the two together tell one
// process from a later one.
struct ProcStat {
  int pid;
  int parent;
  char state;
  std::string startTime;
};

std::string ReadProcFile(int pid, const char* name);

std::vector<ProcStat> AllProcesses() {
  std::vector<ProcStat> all;
  DIR* proc = opendir("/proc");
  // If /proc cannot be opened the loop ends at once and the list is empty.
  while (dirent* entry = proc ? readdir(proc) : nullptr) {
    // Names that are not numbers, such as "self", become 0 and are skipped.
    const int pid = std::atoi(entry->d_name);
    const std::string stat = pid > 0 ? ReadProcFile(pid, "stat") : std::string();
    // The command name stands in parentheses and may contain some itself, as in "12 (a) b) S 1",
    // so the last one marks its end.
    const std::size_t nameEnd = stat.rfind(')');
    if (nameEnd == std::string::npos) {
      continue;
    }
    std::istringstream fields(stat.substr(nameEnd + 2));
    ProcStat each{pid, 0, '?', {}};
    std::string skipped;
    fields >> each.state >> each.parent;
    // State and parent are fields 3 and 4; skipping 5 to 21 leaves the start time, field 22, next.
    for (int field = 5; field < 22 && fields >> skipped; ++field) {
    }
    fields >> each.startTime;
    all.push_back(each);
  }
  if (proc) {
    closedir(proc);
  }
  return all;
}

std::string ReadProcFile(int pid, const char* name) {
  return testing_support::ReadFile("/proc/" + std::to_string(pid) + "/" + name);
}

// Adds the switches the program's application object adds.
class ProgramSwitches : public CefApp {
 public:
  void OnBeforeCommandLineProcessing(const CefString& processType, CefRefPtr<CefCommandLine> commandLine) override {
    // An empty type means the browser process; the command lines of its helper processes are left
    // alone.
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
  // The path is worked out at the first call, so folder must exist by then.
  static const std::filesystem::path profile = folder->Path() / "profile";
  return profile;
}

std::vector<BrowserFixture::Process> BrowserFixture::EngineProcesses() { return EngineProcessesMarked(OwnMarker()); }

std::vector<BrowserFixture::Process> BrowserFixture::EngineProcessesMarked(const std::string& marker) {
  // Entries in environ end with a zero byte. Including it keeps the marker "engines-of-12" from
  // matching "engines-of-123".
  const std::string variable = std::string(kMarkerVariable) + "=" + marker + '\0';
  std::vector<ProcStat> all = AllProcesses();
  std::vector<Process> tree;
  for (const ProcStat& each : all) {
    // Finds the roots: live processes, other than the test itself, that have both the pipe switch
    // and the marker.
    if (each.pid != getpid() && each.state != 'Z' &&
        ReadProcFile(each.pid, "cmdline").find("--remote-debugging-pipe") != std::string::npos &&
        ReadProcFile(each.pid, "environ").find(variable) != std::string::npos) {
      tree.push_back({each.pid, each.startTime});
    }
  }
  // The list grows while it is walked, so children of children are reached too. It goes by index
  // because push_back may move the elements.
  for (std::size_t i = 0; i < tree.size(); ++i) {
    for (const ProcStat& each : all) {
      if (each.parent == tree[i].pid && each.state != 'Z') {
        tree.push_back({each.pid, each.startTime});
      }
    }
  }
  return tree;
}

std::vector<BrowserFixture::Process> BrowserFixture::StillRunning(const std::vector<Process>& processes) {
  std::vector<Process> running;
  for (const ProcStat& each : AllProcesses()) {
    const Process process{each.pid, each.startTime};
    // Zombies count as ended, and a new process with a reused pid differs in its start time.
    if (each.state != 'Z' && std::find(processes.begin(), processes.end(), process) != processes.end()) {
      running.push_back(process);
    }
  }
  return running;
}

void BrowserFixture::MarkEngines(const std::string& marker) { setenv(kMarkerVariable, marker.c_str(), 1); }

const std::string& BrowserFixture::OwnMarker() {
  static const std::string marker = "engines-of-" + std::to_string(getpid());
  return marker;
}

bool BrowserFixture::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  return testing_support::PumpUntil(*loop, condition, deadline);
}

void BrowserFixture::SetUpTestSuite() {
  loop = std::make_unique<os::MessageLoop>();
  loop->SetIdleHandler([] { cef_do_message_loop_work(); });
  folder = std::make_unique<testing_support::TempDir>();
  // The variable must be set before the runtime starts, as a process gets its copy of the
  // environment when it is created.
  MarkEngines(OwnMarker());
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
  // Nothing is left to close if SetUp failed or the test closed the browser itself.
  if (client_ && client_->browser && !client_->isClosed) {
    client_->browser->GetHost()->CloseBrowser(true);
    EXPECT_TRUE(PumpUntil([&] { return client_->isClosed; }));
  }
}

bool BrowserFixture::CreateBrowser(const std::shared_ptr<BrowserTestClient>& client, const std::string& url) {
  CefWindowInfo info;
  info.SetAsWindowless(0);
  // A true result only means the request was accepted; the browser is usable once the client has
  // received it.
  return CefBrowserHost::CreateBrowser(info, client, url, CefBrowserSettings{}) &&
         PumpUntil([&] { return client->browser != nullptr; });
}

bool BrowserFixture::Load(const std::string& url) {
  // Load ends recorded earlier are passed over, so loading the same address again waits for the
  // new one. The address must match exactly.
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
  // The page sends its result back as a query: for "1+1" the client records "value:2", and cutting
  // six characters leaves "2". An expression that throws sends nothing, so the result is empty
  // after the deadline.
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
  // Evaluate pumps the loop, so no sleep is needed between tries. The time is checked only between
  // them, so the last try may run past the deadline.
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
