#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "CefBrowser.h"
#include "CefMessageRouter.h"
#include "CefRequest.h"

namespace testing_support {

// What the control asked of the runtime, call by call.
struct BrowserCalls {
  struct Script {
    std::string code;
    std::string scriptUrl;
    int startLine;
  };
  struct Click {
    browser::CefMouseEvent event;
    browser::cef_mouse_button_type_t button;
    bool isUp;
    int clickCount;
  };
  struct Move {
    browser::CefMouseEvent event;
    bool isLeave;
  };
  struct Wheel {
    browser::CefMouseEvent event;
    int deltaX;
    int deltaY;
  };
  struct Composition {
    std::u16string text;
    std::vector<browser::CefCompositionUnderline> underlines;
    browser::CefRange replacement;
    browser::CefRange selection;
  };
  struct Commit {
    std::u16string text;
    browser::CefRange replacement;
    int relativeCursor;
  };

  std::vector<std::string> loads;
  std::vector<Script> scripts;
  int viewSources = 0;
  std::vector<std::string> devTools;  // the titles of the windows asked for
  int stops = 0;
  int closes = 0;
  int resizes = 0;
  std::vector<bool> hidden;
  std::vector<bool> focus;
  int captureLost = 0;
  std::vector<browser::cef_paint_element_type_t> invalidates;
  std::vector<browser::CefKeyEvent> keys;
  std::vector<Click> clicks;
  std::vector<Move> moves;
  std::vector<Wheel> wheels;
  std::vector<Composition> compositions;
  std::vector<Commit> commits;
  // Counts ImeCancelComposition only; ImeFinishComposingText is not recorded.
  int cancels = 0;

  // Whether the control sent the page anything at all.
  bool HasInput() const {
    // Composition and commit calls are not looked at here. A focus loss counts as much as a gain,
    // since either adds an entry to focus.
    return !keys.empty() || !clicks.empty() || !moves.empty() || !wheels.empty() || !focus.empty() ||
           captureLost != 0;
  }
};

// A frame that records loads and scripts.
class RecordingFrame final : public browser::CefFrame {
 public:
  RecordingFrame(BrowserCalls& calls, bool isMain) : calls_(calls), isMain_(isMain) {}
  bool IsMain() const override { return isMain_; }
  std::int64_t GetIdentifier() const override { return isMain_ ? 1 : 2; }
  browser::CefString GetURL() const override { return address; }
  browser::CefString GetSecurityOrigin() const override { return "null"; }
  browser::CefRefPtr<browser::CefBrowser> GetBrowser() const override { return nullptr; }
  void LoadURL(const browser::CefString& url) override { calls_.loads.push_back(url); }
  void ExecuteJavaScript(const browser::CefString& code, const browser::CefString& scriptUrl, int startLine) override {
    calls_.scripts.push_back({code, scriptUrl, startLine});
  }
  void ViewSource() override { ++calls_.viewSources; }

  // What GetURL answers.
  std::string address;

 private:
  // Belongs to the RecordingBrowser. Frames are handed out as shared pointers and may outlive it,
  // but must not record after that.
  BrowserCalls& calls_;
  bool isMain_;
};

// A browser host that records every request; Invalidate runs `onInvalidate`
// at once, as the runtime paints inside the call.
class RecordingBrowserHost final : public browser::CefBrowserHost {
 public:
  explicit RecordingBrowserHost(BrowserCalls& calls) : calls_(calls) {}

  std::function<void(browser::cef_paint_element_type_t)> onInvalidate;
  // The window the page paints for.
  os::HWND windowHandle = 0;

  browser::CefRefPtr<browser::CefBrowser> GetBrowser() override { return nullptr; }
  browser::CefRefPtr<browser::CefClient> GetClient() override { return nullptr; }
  os::HWND GetWindowHandle() override { return windowHandle; }
  void CloseBrowser(bool) override { ++calls_.closes; }
  void WasResized() override { ++calls_.resizes; }
  void WasHidden(bool hidden) override { calls_.hidden.push_back(hidden); }
  void NotifyScreenInfoChanged() override {}
  void Invalidate(browser::cef_paint_element_type_t type) override {
    calls_.invalidates.push_back(type);
    if (onInvalidate) {
      onInvalidate(type);
    }
  }
  void SendKeyEvent(const browser::CefKeyEvent& event) override { calls_.keys.push_back(event); }
  void SendMouseClickEvent(const browser::CefMouseEvent& event, browser::cef_mouse_button_type_t type, bool mouseUp,
                           int clickCount) override {
    calls_.clicks.push_back({event, type, mouseUp, clickCount});
  }
  void SendMouseMoveEvent(const browser::CefMouseEvent& event, bool mouseLeave) override {
    calls_.moves.push_back({event, mouseLeave});
  }
  void SendMouseWheelEvent(const browser::CefMouseEvent& event, int deltaX, int deltaY) override {
    calls_.wheels.push_back({event, deltaX, deltaY});
  }
  void SendFocusEvent(bool setFocus) override { calls_.focus.push_back(setFocus); }
  void SendCaptureLostEvent() override { ++calls_.captureLost; }
  void ImeSetComposition(const std::u16string& text, const std::vector<browser::CefCompositionUnderline>& underlines,
                         const browser::CefRange& replacementRange, const browser::CefRange& selectionRange) override {
    calls_.compositions.push_back({text, underlines, replacementRange, selectionRange});
  }
  void ImeCommitText(const std::u16string& text, const browser::CefRange& replacementRange,
                     int relativeCursorPos) override {
    calls_.commits.push_back({text, replacementRange, relativeCursorPos});
  }
  void ImeCancelComposition() override { ++calls_.cancels; }
  void ShowDevTools(const browser::CefWindowInfo& windowInfo, browser::CefRefPtr<browser::CefClient>,
                    const browser::CefBrowserSettings&) override {
    calls_.devTools.push_back(windowInfo.window_name);
  }

 private:
  BrowserCalls& calls_;
};

// A windowless browser standing in for the runtime's: everything asked of
// it lands in `calls`.
class RecordingBrowser final : public browser::CefBrowser {
 public:
  RecordingBrowser()
      : host_(std::make_shared<RecordingBrowserHost>(calls)),
        mainFrame_(std::make_shared<RecordingFrame>(calls, true)),
        subFrame_(std::make_shared<RecordingFrame>(calls, false)) {}

  // Must stay declared ahead of the host and frames: members are destroyed in reverse order, so
  // the records outlast the browser's own pointers to the objects that write to them.
  BrowserCalls calls;

  // Gives the concrete type, through which a test sets onInvalidate and windowHandle. The same
  // object is what GetHost returns.
  RecordingBrowserHost& Host() { return *host_; }
  std::shared_ptr<RecordingFrame> MainFrame() const { return mainFrame_; }
  std::shared_ptr<RecordingFrame> SubFrame() const { return subFrame_; }

  browser::CefRefPtr<browser::CefBrowserHost> GetHost() override { return host_; }
  browser::CefRefPtr<browser::CefFrame> GetMainFrame() override { return mainFrame_; }
  browser::CefRefPtr<browser::CefFrame> GetFrame(std::int64_t frameId) override {
    return frameId == mainFrame_->GetIdentifier() ? mainFrame_ : subFrame_;
  }
  int GetIdentifier() const override { return identifier; }
  int identifier = 7;
  bool IsSame(const browser::CefRefPtr<browser::CefBrowser>& other) const override { return other.get() == this; }
  void StopLoad() override { ++calls.stops; }
  bool SendProcessMessage(browser::cef_process_id_t, browser::CefRefPtr<browser::CefProcessMessage>) override { return false; }

 private:
  std::shared_ptr<RecordingBrowserHost> host_;
  std::shared_ptr<RecordingFrame> mainFrame_;
  std::shared_ptr<RecordingFrame> subFrame_;
};

// A request with an address and a transition type.
class FixedRequest final : public browser::CefRequest {
 public:
  FixedRequest(std::string url, browser::cef_transition_type_t transition) : url_(std::move(url)), transition_(transition) {}
  browser::CefString GetURL() const override { return url_; }
  browser::CefString GetMethod() const override { return "GET"; }
  HeaderMap GetHeaderMap() const override { return {}; }
  browser::CefRefPtr<browser::CefPostData> GetPostData() const override { return nullptr; }
  browser::cef_transition_type_t GetTransitionType() const override { return transition_; }

 private:
  std::string url_;
  browser::cef_transition_type_t transition_;
};

// Records how a page query was answered.
class RecordingQueryCallback final : public browser::CefMessageRouterBrowserSide::Callback {
 public:
  // On success errorCode is 0 and text holds the response; on failure text holds the error
  // message.
  struct Answer {
    bool isSuccess;
    int errorCode;
    std::string text;
  };
  // Stays empty while the query is unanswered. A second answer is added rather than replacing the
  // first, so a double reply shows as two entries.
  std::vector<Answer> answers;

  void Success(const browser::CefString& response) override { answers.push_back({true, 0, response}); }
  void Failure(int errorCode, const browser::CefString& errorMessage) override {
    answers.push_back({false, errorCode, errorMessage});
  }
};

}  // namespace testing_support
