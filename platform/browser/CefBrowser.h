#pragma once

#include <cstdint>
#include <vector>

#include "CefTypes.h"

namespace browser {

class CefBrowser;
class CefBrowserHost;
class CefClient;
class CefProcessMessage;

// One frame of a page: the main frame or an (i)frame inside it.
// UI thread, unless noted.
class CefFrame {
 public:
  virtual ~CefFrame() = default;
  virtual bool IsMain() const = 0;
  virtual std::int64_t GetIdentifier() const = 0;
  virtual CefString GetURL() const = 0;
  // The origin of the frame's current document ("http://host:port"), as the
  // page engine reports it; "null" for opaque origins. Our addition: the
  // page bridge answers only known origins.
  virtual CefString GetSecurityOrigin() const = 0;
  virtual CefRefPtr<CefBrowser> GetBrowser() const = 0;
  virtual void LoadURL(const CefString& url) = 0;
  virtual void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) = 0;
  // Opens a window showing the frame's source.
  virtual void ViewSource() = 0;
};

// One page. Handed to the client's handlers; valid until OnBeforeClose.
// UI thread.
class CefBrowser {
 public:
  virtual ~CefBrowser() = default;
  virtual CefRefPtr<CefBrowserHost> GetHost() = 0;
  virtual CefRefPtr<CefFrame> GetMainFrame() = 0;
  // The frame with `identifier` (CefFrame::GetIdentifier), or none when the
  // page has no such frame any more. Our addition: the query router answers
  // in the frame that asked.
  virtual CefRefPtr<CefFrame> GetFrame(std::int64_t identifier) = 0;
  virtual int GetIdentifier() const = 0;
  virtual bool IsSame(const CefRefPtr<CefBrowser>& other) const = 0;
  virtual void StopLoad() = 0;
  // Sends a message to the page side (the query router answers queries this way).
  virtual bool SendProcessMessage(cef_process_id_t target, CefRefPtr<CefProcessMessage> message) = 0;
};

// The program's side of one windowless page: size, visibility, input, painting.
// UI thread, unless noted.
class CefBrowserHost {
 public:
  virtual ~CefBrowserHost() = default;

  // Asks for a windowless browser painting for `windowInfo.parent_window`;
  // it arrives later through the client's OnAfterCreated. False when the
  // runtime is not running or the window information is not windowless.
  static bool CreateBrowser(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client, const CefString& url,
                            const CefBrowserSettings& settings);

  virtual CefRefPtr<CefBrowser> GetBrowser() = 0;
  virtual CefRefPtr<CefClient> GetClient() = 0;
  virtual os::HWND GetWindowHandle() = 0;
  // Any thread: off the UI thread the request is carried over to it.
  virtual void CloseBrowser(bool forceClose) = 0;

  // The view's size or scale changed: the runtime asks the render handler again.
  virtual void WasResized() = 0;
  virtual void WasHidden(bool hidden) = 0;
  virtual void NotifyScreenInfoChanged() = 0;
  // Paints `type` again at once (OnPaint runs before this returns) from the
  // last picture, and asks the page engine for a fresh one.
  virtual void Invalidate(cef_paint_element_type_t type) = 0;

  virtual void SendKeyEvent(const CefKeyEvent& event) = 0;
  virtual void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                                   int clickCount) = 0;
  virtual void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) = 0;
  virtual void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) = 0;
  virtual void SendFocusEvent(bool setFocus) = 0;
  virtual void SendCaptureLostEvent() = 0;

  virtual void ImeSetComposition(const std::u16string& text, const std::vector<CefCompositionUnderline>& underlines,
                                 const CefRange& replacementRange, const CefRange& selectionRange) = 0;
  virtual void ImeCommitText(const std::u16string& text, const CefRange& replacementRange,
                             int relativeCursorPos) = 0;
  virtual void ImeCancelComposition() = 0;

  // Opens the developer tools for this page in a window of their own.
  virtual void ShowDevTools(const CefWindowInfo& windowInfo, CefRefPtr<CefClient> client,
                            const CefBrowserSettings& settings) = 0;
};

}  // namespace browser
