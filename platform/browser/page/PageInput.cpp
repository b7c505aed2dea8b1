#include "page/PageInput.h"

#include <map>

#include "CefClient.h"
#include "JsonFields.h"
#include "TextConversion.h"
#include "page/InputEvents.h"

namespace browser::page {

namespace {

// CSS cursor names → the pointer shapes the program knows.
cef_cursor_type_t CursorOf(const std::string& css) {
  static const std::map<std::string, cef_cursor_type_t> kCursors{
      {"pointer", CT_HAND},      {"crosshair", CT_CROSS},     {"text", CT_IBEAM},   {"vertical-text", CT_IBEAM},
      {"wait", CT_WAIT},         {"progress", CT_WAIT},       {"help", CT_HELP},    {"move", CT_MOVE},
      {"all-scroll", CT_MOVE},   {"not-allowed", CT_NOTALLOWED}, {"no-drop", CT_NOTALLOWED},
      {"grab", CT_GRAB},         {"grabbing", CT_GRAB},
  };
  const auto found = kCursors.find(css);
  return found == kCursors.end() ? CT_POINTER : found->second;
}

std::string Utf8(const std::u16string& text) { return os::WideToUtf8(os::Utf16ToWide(text)); }

}  // namespace

PageInput::PageInput(PageRuntime& runtime, CefBrowserHost& host, PageLink& link)
    : runtime_(runtime), host_(host), link_(link) {}

void PageInput::SendKeyEvent(const CefKeyEvent& event) {
  if (const auto keyboard = host_.GetClient()->GetKeyboardHandler()) {
    bool isShortcut = false;
    if (keyboard->OnPreKeyEvent(host_.GetBrowser(), event, &isShortcut)) {
      return;
    }
  }
  link_.SendWhileAttached("Input.dispatchKeyEvent", InputEvents::Key(event));
}

void PageInput::SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp,
                                    int clickCount) {
  link_.SendWhileAttached("Input.dispatchMouseEvent", InputEvents::MouseButton(event, type, mouseUp, clickCount));
}

void PageInput::SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave) {
  lastPointer_ = event;
  link_.SendWhileAttached("Input.dispatchMouseEvent", InputEvents::MouseMove(event, mouseLeave));
}

void PageInput::SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY) {
  link_.SendWhileAttached("Input.dispatchMouseEvent", InputEvents::MouseWheel(event, deltaX, deltaY));
}

void PageInput::SendFocusEvent(bool setFocus) {
  Json::Value params(Json::objectValue);
  params["enabled"] = setFocus;
  link_.SendToPage("Emulation.setFocusEmulationEnabled", params);
}

void PageInput::ImeSetComposition(const std::u16string& text, const CefRange& replacementRange,
                                  const CefRange& selectionRange) {
  Json::Value params(Json::objectValue);
  params["text"] = Utf8(text);
  params["selectionStart"] = selectionRange.from;
  params["selectionEnd"] = selectionRange.to;
  if (replacementRange != kInvalidRange) {
    params["replacementStart"] = replacementRange.from;
    params["replacementEnd"] = replacementRange.to;
  }
  link_.SendWhileAttached("Input.imeSetComposition", params);
}

void PageInput::ImeCommitText(const std::u16string& text) {
  Json::Value params(Json::objectValue);
  params["text"] = Utf8(text);
  link_.SendWhileAttached("Input.insertText", params);
}

void PageInput::ImeCancelComposition() {
  Json::Value params(Json::objectValue);
  params["text"] = "";
  params["selectionStart"] = 0;
  params["selectionEnd"] = 0;
  link_.SendWhileAttached("Input.imeSetComposition", params);
}

void PageInput::OnCursor(const std::string& css) {
  if (const auto render = host_.GetClient()->GetRenderHandler()) {
    render->OnCursorChange(host_.GetBrowser(), CursorOf(css));
  }
}

void PageInput::OnCompositionBounds(const CefRange& range, const RectList& bounds) {
  if (const auto render = host_.GetClient()->GetRenderHandler()) {
    render->OnImeCompositionRangeChanged(host_.GetBrowser(), range, bounds);
  }
}

// The page's drag is the program's to carry; it never does (there is no
// drop target outside the page to carry it to), so whatever it answers, the
// drag ends as cancelled where the pointer is.
void PageInput::OnDragIntercepted(const Json::Value& params, const std::string&) {
  if (const auto render = host_.GetClient()->GetRenderHandler()) {
    render->StartDragging(host_.GetBrowser());
  }
  Json::Value cancel(Json::objectValue);
  cancel["type"] = "dragCancel";
  cancel["x"] = lastPointer_.x;
  cancel["y"] = lastPointer_.y;
  cancel["data"] = json::Field(params, "data");
  runtime_.Send("Input.dispatchDragEvent", cancel, link_.PageSession());
}

}  // namespace browser::page
