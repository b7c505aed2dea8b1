#pragma once

#include <json/value.h>

#include <string>

#include "CefBrowser.h"
#include "page/PageRuntime.h"
#include "page/PopupRequests.h"

namespace browser::page {

// The windows a page asks for: pop-ups (window.open, joined with the frame
// that asked by PopupRequests) and links into a new tab, which the handlers
// may take (OnOpenURLFromTab, OnBeforePopup) and which otherwise open in the
// desktop's browser, never as a page of ours; only a click of the player's
// opens a pop-up. And dialogs (alert, confirm), answered at once.
// UI thread; nothing shared.
class PagePopups {
 public:
  PagePopups(PageRuntime& runtime, CefBrowserHost& host);

  // The engine was asked for a window (Page.windowOpen).
  void OnWindowOpen(const Json::Value& params, const std::string& sessionId);
  void OnDialogOpening(const Json::Value& params, const std::string& sessionId);
  // The page script's word: `opener` is about to open `engineUrl`.
  void OnOpening(const std::string& engineUrl, CefRefPtr<CefFrame> opener);
  // A link `opener` asked to open in a new tab (a middle or modified click).
  void OpenInNewTab(CefRefPtr<CefFrame> opener, const std::string& engineUrl, bool isForeground);

 private:
  void Open(const PopupRequests::Match& match);
  // Offers `url` (program form) to OnBeforePopup; the desktop's browser opens
  // what the handler does not take.
  void OpenOutside(const CefRefPtr<CefFrame>& opener, const std::string& url, const std::string& windowName,
                   cef_window_open_disposition_t disposition);

  PageRuntime& runtime_;
  CefBrowserHost& host_;
  PopupRequests requests_;
};

}  // namespace browser::page
