#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "BrowserTestClient.h"
#include "MessageLoop.h"
#include "PageServer.h"
#include "TempDir.h"

namespace browser_test {

// One runtime for a whole test program, on the main thread's message loop,
// with its own engine profile; each test gets a fresh client and browser.
class BrowserFixture : public ::testing::Test {
 public:
  static constexpr auto kDeadline = std::chrono::seconds{30};

  // Starts the runtime (again) with `idleSeconds` before an unneeded engine ends.
  static bool StartRuntime(int idleSeconds = 180);
  static void StopRuntime();
  static const std::filesystem::path& Profile();
  // A running process, known by pid and start time (pids come back).
  struct Process {
    int pid;
    std::string startTime;
    bool operator==(const Process&) const = default;
  };
  // The engines this test program started (their processes carry a
  // variable of ours in their environment) with all their descendants: the
  // engine's helpers carry neither that variable nor the profile folder.
  static std::vector<Process> EngineProcesses();
  // The same for the engines started by processes started while `marker`
  // was the variable's value (see MarkEngines).
  static std::vector<Process> EngineProcessesMarked(const std::string& marker);
  // Which of `processes` still run (zombies count as ended).
  static std::vector<Process> StillRunning(const std::vector<Process>& processes);
  // Engines started from now on carry `marker`.
  static void MarkEngines(const std::string& marker);
  static const std::string& OwnMarker();
  // Runs the message loop until `condition` holds or the deadline passed.
  static bool PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline = kDeadline);

 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();
  void SetUp() override;
  void TearDown() override;

  // Creates a browser for `client` and waits for it.
  bool CreateBrowser(const std::shared_ptr<BrowserTestClient>& client, const std::string& url = "");
  // Loads `url` in the main frame and waits for its load end.
  bool Load(const std::string& url);
  // The value of `expression` in the main frame, read back through a query.
  std::string Evaluate(const std::string& expression);
  std::string EvaluateIn(const CefRefPtr<CefFrame>& frame, const std::string& expression);
  // Whether `expression` comes to have the value `expected`: input events
  // reach the page on a path of their own, after scripts sent later may
  // have run.
  bool EventuallyEvaluates(const std::string& expression, const std::string& expected);

  static PageServer& Server();

  std::shared_ptr<BrowserTestClient> client_;
};

}  // namespace browser_test
