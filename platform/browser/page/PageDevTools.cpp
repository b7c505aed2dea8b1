#include "page/PageDevTools.h"

#include "CefClient.h"
#include "JsonFields.h"
#include "page/DevToolsPage.h"

namespace browser::page {

namespace {

// The developer-tools page's console: the last messages, each cut, so a
// flood keeps a few hundred KiB at most.
constexpr std::size_t kConsoleLogLines = 200;
constexpr std::size_t kConsoleLogLineBytes = 2048;

}  // namespace

PageDevTools::PageDevTools(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link, const PageLoads& loads)
    : runtime_(runtime), host_(host), link_(link), loads_(loads) {}

void PageDevTools::OnConsoleCall(const Json::Value& params, const std::string&) {
  Report(ConsoleMessage::FromConsoleCall(params));
}

void PageDevTools::OnException(const Json::Value& params, const std::string&) {
  Report(ConsoleMessage::FromException(params));
}

void PageDevTools::Report(const ConsoleMessage& message) {
  consoleLog_.push_back(message.text.substr(0, kConsoleLogLineBytes));
  if (consoleLog_.size() > kConsoleLogLines) {
    consoleLog_.pop_front();
  }
  if (const auto display = host_.GetClient()->GetDisplayHandler()) {
    display->OnConsoleMessage(host_.GetBrowser(), message.text, runtime_.Schemes().ToProgramAddress(message.source),
                              message.line);
  }
}

void PageDevTools::Show() {
  if (!link_.IsAttached()) {
    return;
  }
  Json::Value params(Json::objectValue);
  params["expression"] = "document.documentElement ? document.documentElement.outerHTML : ''";
  params["returnByValue"] = true;
  runtime_.Call("Runtime.evaluate", params, link_.PageSession(),
                [this, page = std::weak_ptr<CefBrowser>(host_.GetBrowser())](const Json::Value& result,
                                                                             const std::string&) {
                  if (!page.lock()) {
                    return;
                  }
                  const std::string dom = json::Text(json::Field(result, "result"), "value");
                  runtime_.OpenPageWindow(DevToolsPage::Build(loads_.Address(), dom, consoleLog_), "DevTools",
                                          host_.GetWindowHandle());
                });
}

void PageDevTools::ViewSourceOf(const PageFrame& frame) {
  runtime_.OpenPageWindow("view-source:" + frame.GetURL(), "view-source", host_.GetWindowHandle());
}

}  // namespace browser::page
