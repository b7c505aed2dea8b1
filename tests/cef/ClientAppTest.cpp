#include "ClientApp.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "CefCommandLine.h"
#include "ClientAppBrowser.h"
#include "ClientAppRender.h"

namespace cef {
namespace {

browser::CefRefPtr<browser::CefApp> AppFor(std::vector<const char*> argv) {
  return CreateProcessApp(static_cast<int>(argv.size()), argv.data());
}

TEST(ClientAppTest, TheTypeSwitchChoosesTheApplicationObject) {
  EXPECT_NE(std::dynamic_pointer_cast<ClientAppBrowser>(AppFor({"emberwatch"})), nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ClientAppBrowser>(AppFor({"emberwatch", "--typed=renderer", "renderer"})),
            nullptr);
  EXPECT_NE(std::dynamic_pointer_cast<ClientAppRender>(AppFor({"emberwatch", "--type=renderer"})), nullptr);
  EXPECT_EQ(AppFor({"emberwatch", "--type=gpu-process"}), nullptr);
  EXPECT_EQ(AppFor({"emberwatch", "--type"}), nullptr);
}

TEST(ClientAppTest, CommandLinesFromTextKeepQuotedWordsAndFindSwitchesWithOrWithoutDashes) {
  const auto commandLine = browser::CefCommandLine::CreateCommandLine();
  commandLine->InitFromString("\"/opt/Ember Watch/emberwatch\" --type=renderer --lang=\"zh CN\" page.html");
  EXPECT_EQ(ProcessKindOf(*commandLine), ProcessKind::kRenderer);
  EXPECT_TRUE(commandLine->HasSwitch("--lang"));
  EXPECT_EQ(commandLine->GetSwitchValue("lang"), "zh CN");
  EXPECT_EQ(commandLine->GetArgv(), (std::vector<std::string>{"/opt/Ember Watch/emberwatch", "--type=renderer",
                                                              "--lang=zh CN", "page.html"}));
}

TEST(ClientAppTest, OnlyTheBrowserProcessGetsTheEngineSwitchesInTheirOrder) {
  const auto app = std::make_shared<ClientAppBrowser>();
  EXPECT_EQ(app->GetBrowserProcessHandler(), app);
  for (const char* processType : {"", "renderer"}) {
    const auto commandLine = browser::CefCommandLine::CreateCommandLine();
    commandLine->InitFromArgv(1, std::vector<const char*>{"engine"}.data());
    app->OnBeforeCommandLineProcessing(processType, commandLine);
    const std::vector<std::string> expected =
        *processType == '\0'
            ? std::vector<std::string>{"engine", "--disable-gpu", "--no-proxy-server", "--renderer-process-limit=1",
                                       "--enable-media-stream", "--process-per-site"}
            : std::vector<std::string>{"engine"};
    EXPECT_EQ(commandLine->GetArgv(), expected) << '"' << processType << '"';
  }
}

TEST(ClientAppTest, ARendererTakesEveryMessageAsHandled) {
  const auto app = std::make_shared<ClientAppRender>();
  ASSERT_EQ(app->GetRenderProcessHandler(), app);
  EXPECT_TRUE(app->OnProcessMessageReceived(nullptr, browser::PID_BROWSER, browser::CefProcessMessage::Create("unknown")));
}

}  // namespace
}  // namespace cef
