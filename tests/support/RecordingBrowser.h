#pragma once

#include <string>
#include <vector>

#include "CefBrowser.h"
#include "CefClient.h"
#include "CefProcessMessage.h"

namespace testing_support {

// A browser of the runtime that records what the program asks of it, for
// tests of handlers and controls without an engine. Every call is kept as
// one line ("LoadURL https://...", "Click 1 false 2 at 10,20 flags 0", ...).
class RecordingBrowser : public cef::CefBrowser,
                         public cef::CefBrowserHost,
                         public std::enable_shared_from_this<RecordingBrowser> {
 public:
  // A frame of the recording browser; its calls go into the browser's record.
  class Frame : public cef::CefFrame {
   public:
    Frame(RecordingBrowser& browser, bool isMain, std::int64_t id) : browser_(browser), isMain_(isMain), id_(id) {}
    bool IsMain() const override { return isMain_; }
    std::int64_t GetIdentifier() const override { return id_; }
    cef::CefString GetURL() const override { return url; }
    cef::CefString GetSecurityOrigin() const override { return origin; }
    cef::CefRefPtr<cef::CefBrowser> GetBrowser() const override { return browser_.shared_from_this(); }
    void LoadURL(const cef::CefString& address) override;
    void ExecuteJavaScript(const cef::CefString& code, const cef::CefString& scriptUrl, int startLine) override;
    void ViewSource() override;

    cef::CefString url;
    cef::CefString origin;

   private:
    RecordingBrowser& browser_;
    bool isMain_;
    std::int64_t id_;
  };

  RecordingBrowser();

  // The calls so far, oldest first; `Take` also forgets them.
  std::vector<std::string> Take();
  std::vector<std::string> calls;
  cef::CefRefPtr<Frame> mainFrame;
  cef::CefRefPtr<Frame> subFrame;
  os::HWND windowHandle = 0;
  int identifier = 1;

  // cef::CefBrowser
  cef::CefRefPtr<cef::CefBrowserHost> GetHost() override { return shared_from_this(); }
  cef::CefRefPtr<cef::CefFrame> GetMainFrame() override { return mainFrame; }
  cef::CefRefPtr<cef::CefFrame> GetFrame(std::int64_t id) override {
    return id == mainFrame->GetIdentifier() ? mainFrame : id == subFrame->GetIdentifier() ? subFrame : nullptr;
  }
  int GetIdentifier() const override { return identifier; }
  bool IsSame(const cef::CefRefPtr<cef::CefBrowser>& other) const override {
    return other && other->GetIdentifier() == identifier;
  }
  void StopLoad() override;
  bool SendProcessMessage(cef::cef_process_id_t target, cef::CefRefPtr<cef::CefProcessMessage> message) override;

  // cef::CefBrowserHost
  cef::CefRefPtr<cef::CefBrowser> GetBrowser() override { return shared_from_this(); }
  cef::CefRefPtr<cef::CefClient> GetClient() override { return nullptr; }
  os::HWND GetWindowHandle() override { return windowHandle; }
  void CloseBrowser(bool forceClose) override;
  void WasResized() override;
  void WasHidden(bool hidden) override;
  void NotifyScreenInfoChanged() override;
  void Invalidate(cef::cef_paint_element_type_t type) override;
  void SendKeyEvent(const cef::CefKeyEvent& event) override;
  void SendMouseClickEvent(const cef::CefMouseEvent& event, cef::cef_mouse_button_type_t type, bool mouseUp,
                           int clickCount) override;
  void SendMouseMoveEvent(const cef::CefMouseEvent& event, bool mouseLeave) override;
  void SendMouseWheelEvent(const cef::CefMouseEvent& event, int deltaX, int deltaY) override;
  void SendFocusEvent(bool setFocus) override;
  void SendCaptureLostEvent() override;
  void ImeSetComposition(const std::u16string& text, const std::vector<cef::CefCompositionUnderline>& underlines,
                         const cef::CefRange& replacementRange, const cef::CefRange& selectionRange) override;
  void ImeCommitText(const std::u16string& text, const cef::CefRange& replacementRange,
                     int relativeCursorPos) override;
  void ImeFinishComposingText(bool keepSelection) override;
  void ImeCancelComposition() override;
  void ShowDevTools(const cef::CefWindowInfo& windowInfo, cef::CefRefPtr<cef::CefClient> client,
                    const cef::CefBrowserSettings& settings) override;

 private:
  void Record(std::string call) { calls.push_back(std::move(call)); }
};

}  // namespace testing_support
