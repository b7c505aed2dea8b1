#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <thread>

#include "BrowserFixture.h"
#include "ChildProcess.h"
#include "ReadFile.h"
#include "WaitFor.h"

namespace browser_test {
namespace {

constexpr auto kEngineDeadline = std::chrono::seconds{30};

class EngineLifetimeTest : public BrowserFixture {
 protected:
  void SetUp() override {
    StopRuntime();
    ASSERT_TRUE(EngineProcesses().empty());
    ASSERT_TRUE(StartRuntime(1));
    BrowserFixture::SetUp();
    Server().Serve("/lazy.html", "<html><body style='margin:0'><div style='width:10px;height:10px;background:red'>"
                                 "</div></body></html>");
    Server().Serve("/later.html", "<html><body>later</body></html>");
  }

  bool WaitForEngine(bool isRunning) {
    return PumpUntil([&] { return EngineProcesses().empty() != isRunning; }, kEngineDeadline);
  }
  static bool WaitUntilEnded(const std::vector<Process>& processes) {
    return testing_support::WaitFor([&] { return StillRunning(processes).empty(); }, kEngineDeadline);
  }
};

TEST_F(EngineLifetimeTest, TheEngineRunsOnlyWhileAPageNeedsIt) {
  EXPECT_TRUE(EngineProcesses().empty()) << "no engine for a browser without an address";
  ASSERT_TRUE(Load(Server().Url("/lazy.html")));
  const std::vector<Process> firstEngine = EngineProcesses();
  EXPECT_FALSE(firstEngine.empty());
  ASSERT_TRUE(PumpUntil([&] { return !client_->IsPixelsEmpty(); }));

  client_->browser->GetHost()->WasHidden(true);
  ASSERT_TRUE(WaitForEngine(false)) << "the engine ends after the idle time";
  EXPECT_TRUE(WaitUntilEnded(firstEngine)) << "with all its helpers";
  client_->viewRect = {0, 0, 240, 120};
  client_->browser->GetHost()->WasResized();
  const int paintsBefore = client_->paintCount;
  const std::size_t loadsBefore = client_->loadEnds.size();
  client_->browser->GetHost()->WasHidden(false);
  ASSERT_TRUE(WaitForEngine(true)) << "showing the page again brings it back";
  ASSERT_TRUE(PumpUntil([&] { return client_->loadEnds.size() > loadsBefore; }));
  EXPECT_EQ(client_->loadEnds.back().url, Server().Url("/lazy.html"));
  EXPECT_TRUE(PumpUntil([&] { return client_->paintCount > paintsBefore && client_->paintWidth == 240; }));
  EXPECT_EQ(Evaluate("location.pathname + ' ' + innerWidth + 'x' + innerHeight"), "/lazy.html 240x120");
  EXPECT_TRUE(client_->terminations.empty()) << "an engine ended on purpose is no crash";

  client_->browser->GetMainFrame()->LoadURL("about:blank");
  ASSERT_TRUE(WaitForEngine(false)) << "a blank page needs no engine";
  ASSERT_TRUE(Load(Server().Url("/later.html")));
  EXPECT_EQ(Evaluate("document.body.textContent"), "later");
}

TEST_F(EngineLifetimeTest, TheProgramsSwitchesReachTheEngineAndNoPortIsOpened) {
  ASSERT_TRUE(Load(Server().Url("/lazy.html")));
  std::string commandLines;
  for (const Process& process : EngineProcesses()) {
    std::string text = testing_support::ReadFile("/proc/" + std::to_string(process.pid) + "/cmdline");
    std::replace(text.begin(), text.end(), '\0', ' ');
    commandLines += text + "\n";
  }
  for (const char* expected : {"--remote-debugging-pipe", "--disable-gpu", "--no-proxy-server",
                               "--renderer-process-limit=1", "--enable-media-stream", "--process-per-site",
                               "--disable-background-networking"}) {
    EXPECT_NE(commandLines.find(expected), std::string::npos) << expected << " missing from\n" << commandLines;
  }
  EXPECT_EQ(commandLines.find("--remote-debugging-port"), std::string::npos);
}

TEST_F(EngineLifetimeTest, ADeadEngineIsNoticedAndTheNextLoadStartsAnother) {
  ASSERT_TRUE(Load(Server().Url("/lazy.html")));
  const std::vector<Process> before = EngineProcesses();
  kill(before.front().pid, SIGKILL);  // the engine's main process
  ASSERT_TRUE(PumpUntil([&] { return !client_->terminations.empty(); }));
  EXPECT_EQ(client_->terminations.front(), TS_ABNORMAL_TERMINATION);
  ASSERT_TRUE(Load(Server().Url("/later.html")));
  EXPECT_EQ(Evaluate("document.body.textContent"), "later");
  EXPECT_TRUE(WaitUntilEnded(before)) << "its helpers end with it";
}

TEST_F(EngineLifetimeTest, ABrowserClosedFromAnotherThreadClosesOnTheUiThread) {
  ASSERT_TRUE(Load(Server().Url("/lazy.html")));
  std::thread([browser = client_->browser] { browser->GetHost()->CloseBrowser(false); }).join();
  EXPECT_TRUE(PumpUntil([&] { return client_->isClosed; }));
  EXPECT_TRUE(WaitForEngine(false)) << "no page needs the engine any more";
}

TEST_F(EngineLifetimeTest, ShutdownLeavesNoEngine) {
  ASSERT_TRUE(Load(Server().Url("/lazy.html")));
  const std::vector<Process> engine = EngineProcesses();
  ASSERT_GE(engine.size(), 2u) << "the engine and its helpers";
  StopRuntime();
  EXPECT_TRUE(client_->isClosed);
  EXPECT_TRUE(WaitUntilEnded(engine));
  ASSERT_TRUE(StartRuntime());
}

TEST_F(EngineLifetimeTest, AKilledOwnerLeavesNoEngine) {
  testing_support::TempDir folder;
  const std::string profile = (folder / "child-profile").string();
  const std::string marker = (folder / "painted").string();
  const std::string childMarker = OwnMarker() + "-child";
  MarkEngines(childMarker);
  testing_support::ChildProcess child({BROWSER_RUNTIME_CHILD, profile, Server().Url("/lazy.html"), marker});
  MarkEngines(OwnMarker());
  ASSERT_TRUE(child.IsStarted());
  ASSERT_TRUE(testing_support::WaitFor([&] { return std::filesystem::exists(marker); }, kEngineDeadline));
  const std::vector<Process> engine = EngineProcessesMarked(childMarker);
  ASSERT_GE(engine.size(), 2u) << "the engine and its helpers";
  kill(child.Pid(), SIGKILL);
  waitpid(child.Pid(), nullptr, 0);
  EXPECT_TRUE(WaitUntilEnded(engine));
}

}  // namespace
}  // namespace browser_test
