#include "RecordingBrowser.h"

#include <utility>

namespace testing_support {

namespace {

std::string Utf8(const std::u16string& text) {
  std::string bytes;
  for (const char16_t unit : text) {
    bytes += unit < 0x80 ? static_cast<char>(unit) : '?';
  }
  return bytes;
}

// The tail shared by the mouse lines, with its own leading space: x 3, y 4 and modifiers 16 give "
// at 3,4 flags 16".
std::string At(const cef::CefMouseEvent& event) {
  return " at " + std::to_string(event.x) + "," + std::to_string(event.y) + " flags " +
         std::to_string(event.modifiers);
}

std::string Range(const cef::CefRange& range) { return std::to_string(range.from) + "-" + std::to_string(range.to); }

}  // namespace

// The "Sub" prefix tells the frames apart: the same address gives "LoadURL about:blank" from the
// main frame and "SubLoadURL about:blank" from the other.
void RecordingBrowser::Frame::LoadURL(const cef::CefString& address) {
  browser_.Record(std::string(isMain_ ? "" : "Sub") + "LoadURL " + address);
}

void RecordingBrowser::Frame::ExecuteJavaScript(const cef::CefString& code, const cef::CefString& scriptUrl,
                                                int startLine) {
  browser_.Record(std::string(isMain_ ? "" : "Sub") + "ExecuteJavaScript " + code + " [" + scriptUrl + "] " +
                  std::to_string(startLine));
}

// No prefix here, so both frames give the same line.
void RecordingBrowser::Frame::ViewSource() { browser_.Record("ViewSource"); }

// Both frames record through this browser, so a frame pointer kept after the browser is gone must
// not be called.
RecordingBrowser::RecordingBrowser()
    : mainFrame(std::make_shared<Frame>(*this, true, 1)), subFrame(std::make_shared<Frame>(*this, false, 2)) {}

// Leaves calls empty, so the next Take returns only what came after this one.
std::vector<std::string> RecordingBrowser::Take() { return std::exchange(calls, {}); }

void RecordingBrowser::StopLoad() { Record("StopLoad"); }

// Only the message's name is recorded, not its target process or arguments. The caller is told
// that sending worked.
bool RecordingBrowser::SendProcessMessage(cef::cef_process_id_t, cef::CefRefPtr<cef::CefProcessMessage> message) {
  Record("SendProcessMessage " + message->GetName());
  return true;
}

void RecordingBrowser::CloseBrowser(bool forceClose) { Record(std::string("CloseBrowser ") + (forceClose ? "forced" : "asked")); }
void RecordingBrowser::WasResized() { Record("WasResized"); }
void RecordingBrowser::WasHidden(bool hidden) { Record(std::string("WasHidden ") + (hidden ? "true" : "false")); }
void RecordingBrowser::NotifyScreenInfoChanged() { Record("NotifyScreenInfoChanged"); }
void RecordingBrowser::Invalidate(cef::cef_paint_element_type_t type) {
  Record(std::string("Invalidate ") + (type == cef::PET_VIEW ? "view" : "popup"));
}

void RecordingBrowser::SendKeyEvent(const cef::CefKeyEvent& event) {
  Record("Key " + std::to_string(event.type) + " code " + std::to_string(event.windows_key_code) + " native " +
         std::to_string(event.native_key_code) + " system " + (event.is_system_key ? "1" : "0") + " flags " +
         std::to_string(event.modifiers));
}

// A first press of button type 0 at 10,20 without modifiers gives "Click 0 down 1 at 10,20 flags
// 0".
void RecordingBrowser::SendMouseClickEvent(const cef::CefMouseEvent& event, cef::cef_mouse_button_type_t type,
                                           bool mouseUp, int clickCount) {
  Record("Click " + std::to_string(type) + (mouseUp ? " up " : " down ") + std::to_string(clickCount) + At(event));
}

void RecordingBrowser::SendMouseMoveEvent(const cef::CefMouseEvent& event, bool mouseLeave) {
  Record(std::string(mouseLeave ? "Leave" : "Move") + At(event));
}

void RecordingBrowser::SendMouseWheelEvent(const cef::CefMouseEvent& event, int deltaX, int deltaY) {
  Record("Wheel " + std::to_string(deltaX) + "," + std::to_string(deltaY) + At(event));
}

void RecordingBrowser::SendFocusEvent(bool setFocus) { Record(std::string("Focus ") + (setFocus ? "true" : "false")); }
void RecordingBrowser::SendCaptureLostEvent() { Record("CaptureLost"); }

// Each underline adds its range and T for thick or t for thin. "ab" with one thick underline over
// both letters ends in "underlines 0-2T"; with no underlines the line ends at the word
// "underlines".
void RecordingBrowser::ImeSetComposition(const std::u16string& text,
                                         const std::vector<cef::CefCompositionUnderline>& underlines,
                                         const cef::CefRange& replacementRange, const cef::CefRange& selectionRange) {
  std::string call = "ImeSetComposition " + Utf8(text) + " replace " + Range(replacementRange) + " select " +
                     Range(selectionRange) + " underlines";
  for (const cef::CefCompositionUnderline& underline : underlines) {
    call += " " + Range(underline.range) + (underline.thick ? "T" : "t");
  }
  Record(call);
}

void RecordingBrowser::ImeCommitText(const std::u16string& text, const cef::CefRange& replacementRange,
                                     int relativeCursorPos) {
  Record("ImeCommitText " + Utf8(text) + " replace " + Range(replacementRange) + " cursor " +
         std::to_string(relativeCursorPos));
}

void RecordingBrowser::ImeFinishComposingText(bool keepSelection) {
  Record(std::string("ImeFinishComposingText ") + (keepSelection ? "true" : "false"));
}

void RecordingBrowser::ImeCancelComposition() { Record("ImeCancelComposition"); }

// The client and the settings leave no trace in the line.
void RecordingBrowser::ShowDevTools(const cef::CefWindowInfo& windowInfo, cef::CefRefPtr<cef::CefClient>,
                                    const cef::CefBrowserSettings&) {
  Record("ShowDevTools " + windowInfo.window_name + " style " + std::to_string(windowInfo.style));
}

}  // namespace testing_support
