#include "page/PagePopups.h"

#include "CefClient.h"
#include "JsonFields.h"
#include "ShellOpen.h"

namespace browser::page {

namespace {

// The engine lists a plain window.open as a window with all its bars; a
// window asked for without a tool bar, or as a pop-up, is a pop-up.
bool IsPopupWindow(const Json::Value& features) {
  bool hasToolbar = false;
  for (const Json::Value& feature : features) {
    const std::string text = feature.isString() ? feature.asString() : std::string();
    if (text == "popup" || text.starts_with("popup=")) {
      return true;
    }
    hasToolbar = hasToolbar || text == "toolbar";
  }
  return !hasToolbar;
}

}  // namespace

PagePopups::PagePopups(PageRuntime& runtime, CefBrowserHost& host) : runtime_(runtime), host_(host) {}

void PagePopups::OnWindowOpen(const Json::Value& params, const std::string&) {
  PopupRequests::Request request{
      json::Text(params, "url"), json::Text(params, "windowName"),
      IsPopupWindow(json::Field(params, "windowFeatures")) ? WOD_NEW_POPUP : WOD_NEW_FOREGROUND_TAB};
  if (auto match = requests_.OnWindowOpen(std::move(request), json::Flag(params, "userGesture"))) {
    Open(*match);
  }
}

// A dialog would stop the page for good: nobody can see it.
void PagePopups::OnDialogOpening(const Json::Value& params, const std::string& sessionId) {
  Json::Value answer(Json::objectValue);
  answer["accept"] = json::Text(params, "type") != "beforeunload";
  runtime_.Send("Page.handleJavaScriptDialog", answer, sessionId);
}

void PagePopups::OnOpening(const std::string& engineUrl, CefRefPtr<CefFrame> opener) {
  if (auto match = requests_.OnOpening(engineUrl, std::move(opener))) {
    Open(*match);
  }
}

// Only a click of the player's opens anything, and the handler hears which
// frame asked.
void PagePopups::Open(const PopupRequests::Match& match) {
  OpenOutside(match.opener, runtime_.Schemes().ToProgramAddress(match.request.url), match.request.windowName,
              match.request.disposition);
}

void PagePopups::OpenInNewTab(CefRefPtr<CefFrame> opener, const std::string& engineUrl, bool isForeground) {
  const std::string url = runtime_.Schemes().ToProgramAddress(engineUrl);
  const cef_window_open_disposition_t disposition = isForeground ? WOD_NEW_FOREGROUND_TAB : WOD_NEW_BACKGROUND_TAB;
  const auto handler = host_.GetClient()->GetRequestHandler();
  if (handler && handler->OnOpenURLFromTab(host_.GetBrowser(), opener, url, disposition, true)) {
    return;
  }
  OpenOutside(opener, url, {}, disposition);
}

void PagePopups::OpenOutside(const CefRefPtr<CefFrame>& opener, const std::string& url, const std::string& windowName,
                             cef_window_open_disposition_t disposition) {
  const auto lifeSpan = host_.GetClient()->GetLifeSpanHandler();
  if (lifeSpan && lifeSpan->OnBeforePopup(host_.GetBrowser(), opener, url, windowName, disposition, true)) {
    return;
  }
  os::ShellOpen(url);
}

}  // namespace browser::page
