#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CefTypes.h"
#include "DesktopInput.h"
#include "Geometry.h"
#include "WindowTypes.h"

namespace controls {

// The input-method side of one browser control: reads what the host
// window's input context composes (the page shows the composition itself)
// and keeps the candidate window next to the text being composed.
//
//   std::wstring text; std::vector<browser::CefCompositionUnderline> underlines; int start = 0;
//   if (ime.GetComposition(lParam, text, underlines, start)) { host->ImeSetComposition(...); }
//
// Without an input context (no input method running) reading gives nothing
// and moving does nothing. UI thread.
class OsrImeHandlerWin {
 public:
  OsrImeHandlerWin(os::HWND hostWindow, std::shared_ptr<DesktopInput> desktop);

  // The control's top-left in the host window; character bounds are relative to it.
  void SetOrigin(os::POINT origin) { origin_ = origin; }
  // The page's composition range and the bounds of its characters (device
  // pixels, control coordinates); moves the candidate window.
  void ChangeCompositionRange(const browser::CefRange& range, std::vector<os::RECT> characterBounds);
  // The caret within the composition; -1 for none.
  void UpdateCaretPosition(int index) { cursorIndex_ = index; }
  // Places the candidate window at the caret (or the range's start), only
  // while the host window has the keyboard focus.
  void MoveImeWindow();
  // Composing stops: no composition, no caret.
  void ResetComposition();

  // The committed text, when `lParam` announces one and it is not empty.
  bool GetResult(os::LPARAM lParam, std::wstring& result);
  // The text being composed with its underlines and the caret start, when
  // `lParam` announces one and it is not empty; composing from then on.
  bool GetComposition(os::LPARAM lParam, std::wstring& text, std::vector<browser::CefCompositionUnderline>& underlines,
                      int& start);

  bool IsComposing() const { return isComposing_; }

 private:
  static browser::CefRange TargetRange(os::LPARAM lParam, const os::ImeComposition& composition);
  static std::vector<browser::CefCompositionUnderline> Underlines(os::LPARAM lParam, const os::ImeComposition& composition,
                                                              const browser::CefRange& target);

  os::HWND hostWindow_;
  std::shared_ptr<DesktopInput> desktop_;
  bool isComposing_ = false;
  int cursorIndex_ = -1;
  browser::CefRange compositionRange_;
  std::vector<os::RECT> characterBounds_;
  os::POINT origin_;
};

}  // namespace controls
