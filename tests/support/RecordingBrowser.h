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
  // One ExecuteJavaScript call. It does not say which frame received it.
  struct Script {
    std::string code;
    std::string scriptUrl;
    int startLine;
  };
  // One press or one release, told apart by isUp.
  struct Click {
    cef::CefMouseEvent event;
    cef::cef_mouse_button_type_t button;
    bool isUp;
    int clickCount;
  };
  struct Move {
    cef::CefMouseEvent event;
    bool isLeave;
  };
  struct Wheel {
    cef::CefMouseEvent event;
    int deltaX;
    int deltaY;
  };
  struct Composition {
    std::u16string text;
    std::vector<cef::CefCompositionUnderline> underlines;
    cef::CefRange replacement;
    cef::CefRange selection;
  };
  struct Commit {
    std::u16string text;
    cef::CefRange replacement;
    int relativeCursor;
  };

  // Addresses from both frames in one list, in call order.
  std::vector<std::string> loads;
  std::vector<Script> scripts;
  int viewSources = 0;
  std::vector<std::string> devTools;  // the titles of the windows asked for
  int stops = 0;
  int closes = 0;
  int resizes = 0;
  // Every WasHidden argument in order, so the last element is the latest state and an empty list
  // means it was never called.
  std::vector<bool> hidden;
  std::vector<bool> focus;
  int captureLost = 0;
  std::vector<cef::cef_paint_element_type_t> invalidates;
  std::vector<cef::CefKeyEvent> keys;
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
class RecordingFrame final : public cef::CefFrame {
 public:
  RecordingFrame(BrowserCalls& calls, bool isMain) : calls_(calls), isMain_(isMain) {}
  bool IsMain() const override { return isMain_; }
  // RecordingBrowser::GetFrame compares against these numbers, so they must differ between the two
  // frames.
  std::int64_t GetIdentifier() const override { return isMain_ ? 1 : 2; }
  cef::CefString GetURL() const override { return address; }
  // "null" is how an opaque origin is written.
  cef::CefString GetSecurityOrigin() const override { return "null"; }
  // Null, so code under test cannot get from a frame back to its browser.
  cef::CefRefPtr<cef::CefBrowser> GetBrowser() const override { return nullptr; }
  void LoadURL(const cef::CefString& url) override { calls_.loads.push_back(url); }
  void ExecuteJavaScript(const cef::CefString& code, const cef::CefString& scriptUrl, int startLine) override {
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
class RecordingBrowserHost final : public cef::CefBrowserHost {
 public:
  explicit RecordingBrowserHost(BrowserCalls& calls) : calls_(calls) {}

  // May stay empty; Invalidate tests it first, because calling an empty std::function throws.
  std::function<void(cef::cef_paint_element_type_t)> onInvalidate;
  // The window the page paints for.
  os::HWND windowHandle = 0;

  cef::CefRefPtr<cef::CefBrowser> GetBrowser() override { return nullptr; }
  cef::CefRefPtr<cef::CefClient> GetClient() override { return nullptr; }
  os::HWND GetWindowHandle() override { return windowHandle; }
  void CloseBrowser(bool) override { ++calls_.closes; }
  void WasResized() override { ++calls_.resizes; }
  void WasHidden(bool hidden) override { calls_.hidden.push_back(hidden); }
  // Accepted without a trace, so a test cannot tell from the records whether it was called.
  void NotifyScreenInfoChanged() override {}
  void Invalidate(cef::cef_paint_element_type_t type) override {
    // Recorded before the hook runs, so the hook already finds its own request at the end of the
    // list.
    calls_.invalidates.push_back(type);
    if (onInvalidate) {
      onInvalidate(type);
    }
  }
  void SendKeyEvent(const cef::CefKeyEvent& event) override { calls_.keys.push_back(event); }
  void SendMouseClickEvent(const cef::CefMouseEvent& event, cef::cef_mouse_button_type_t type, bool mouseUp,
                           int clickCount) override {
    calls_.clicks.push_back({event, type, mouseUp, clickCount});
  }
  void SendMouseMoveEvent(const cef::CefMouseEvent& event, bool mouseLeave) override {
    calls_.moves.push_back({event, mouseLeave});
  }
  void SendMouseWheelEvent(const cef::CefMouseEvent& event, int deltaX, int deltaY) override {
    calls_.wheels.push_back({event, deltaX, deltaY});
  }
  void SendFocusEvent(bool setFocus) override { calls_.focus.push_back(setFocus); }
  void SendCaptureLostEvent() override { ++calls_.captureLost; }
  void ImeSetComposition(const std::u16string& text, const std::vector<cef::CefCompositionUnderline>& underlines,
                         const cef::CefRange& replacementRange, const cef::CefRange& selectionRange) override {
    calls_.compositions.push_back({text, underlines, replacementRange, selectionRange});
  }
  void ImeCommitText(const std::u16string& text, const cef::CefRange& replacementRange,
                     int relativeCursorPos) override {
    calls_.commits.push_back({text, replacementRange, relativeCursorPos});
  }
  void ImeFinishComposingText(bool) override {}
  void ImeCancelComposition() override { ++calls_.cancels; }
  void ShowDevTools(const cef::CefWindowInfo& windowInfo, cef::CefRefPtr<cef::CefClient>,
                    const cef::CefBrowserSettings&) override {
    // Only the title is kept; style, client and settings are dropped.
    calls_.devTools.push_back(windowInfo.window_name);
  }

 private:
  BrowserCalls& calls_;
};

// A windowless browser standing in for the runtime's: everything asked of
// it lands in `calls`.
class RecordingBrowser final : public cef::CefBrowser {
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

  cef::CefRefPtr<cef::CefBrowserHost> GetHost() override { return host_; }
  cef::CefRefPtr<cef::CefFrame> GetMainFrame() override { return mainFrame_; }
  cef::CefRefPtr<cef::CefFrame> GetFrame(std::int64_t frameId) override {
    // Any number but the main frame's yields the sub frame, so GetFrame(99) returns it too and
    // never null.
    return frameId == mainFrame_->GetIdentifier() ? mainFrame_ : subFrame_;
  }
  int GetIdentifier() const override { return identifier; }
  // Open to change, so a test with several browsers can give each its own number.
  int identifier = 7;
  // Compares object addresses, not identifiers: two browsers that both carry 7 are still
  // different.
  bool IsSame(const cef::CefRefPtr<cef::CefBrowser>& other) const override { return other.get() == this; }
  void StopLoad() override { ++calls.stops; }
  // Reports the message as not sent and records nothing.
  bool SendProcessMessage(cef::cef_process_id_t, cef::CefRefPtr<cef::CefProcessMessage>) override { return false; }

 private:
  std::shared_ptr<RecordingBrowserHost> host_;
  std::shared_ptr<RecordingFrame> mainFrame_;
  std::shared_ptr<RecordingFrame> subFrame_;
};

// A request with an address and a transition type.
class FixedRequest final : public cef::CefRequest {
 public:
  FixedRequest(std::string url, cef::cef_transition_type_t transition) : url_(std::move(url)), transition_(transition) {}
  cef::CefString GetURL() const override { return url_; }
  cef::CefString GetMethod() const override { return "GET"; }
  HeaderMap GetHeaderMap() const override { return {}; }
  cef::CefRefPtr<cef::CefPostData> GetPostData() const override { return nullptr; }
  cef::cef_transition_type_t GetTransitionType() const override { return transition_; }

 private:
  std::string url_;
  cef::cef_transition_type_t transition_;
};

// Records how a page query was answered.
class RecordingQueryCallback final : public cef::CefMessageRouterBrowserSide::Callback {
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

  void Success(const cef::CefString& response) override { answers.push_back({true, 0, response}); }
  void Failure(int errorCode, const cef::CefString& errorMessage) override {
    answers.push_back({false, errorCode, errorMessage});
  }
};

}  // namespace testing_support
