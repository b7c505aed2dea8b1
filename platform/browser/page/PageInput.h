#pragma once

#include <json/value.h>

#include <string>
#include <vector>

#include "CefBrowser.h"
#include "page/PageLink.h"
#include "page/PageRuntime.h"

namespace browser::page {

// The input of one page: the program's key, pointer, focus and IME events
// to the engine, and what the page tells back about input (its pointer
// shape, its composition's bounds, a drag it started). Events while the
// page is not attached are dropped (focus waits for the attachment).
// UI thread; nothing shared.
class PageInput {
 public:
  PageInput(PageRuntime& runtime, CefBrowserHost& host, PageLink& link);

  void SendKeyEvent(const CefKeyEvent& event);
  void SendMouseClickEvent(const CefMouseEvent& event, cef_mouse_button_type_t type, bool mouseUp, int clickCount);
  void SendMouseMoveEvent(const CefMouseEvent& event, bool mouseLeave);
  void SendMouseWheelEvent(const CefMouseEvent& event, int deltaX, int deltaY);
  void SendFocusEvent(bool setFocus);

  void ImeSetComposition(const std::u16string& text, const CefRange& replacementRange, const CefRange& selectionRange);
  void ImeCommitText(const std::u16string& text);
  void ImeCancelComposition();

  // The page script's word: the pointer shape (a CSS cursor name) and the
  // composition's character bounds.
  void OnCursor(const std::string& css);
  void OnCompositionBounds(const CefRange& range, const RectList& bounds);
  // The engine's word that the page started a drag.
  void OnDragIntercepted(const Json::Value& params, const std::string& sessionId);

 private:
  PageRuntime& runtime_;
  CefBrowserHost& host_;
  PageLink& link_;
  CefMouseEvent lastPointer_;
};

}  // namespace browser::page
