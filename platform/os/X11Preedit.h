#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "InputMethod.h"
#include "WindowTypes.h"

// Xlib's callback data, declared rather than included (see X11Display.h).
struct _XIMPreeditDrawCallbackStruct;
struct _XIMPreeditCaretCallbackStruct;

namespace os {

// The on-the-spot pre-edit of one input context: keeps what the input method
// is composing as the composition ImmGetComposition reads, and announces each
// change to the window as Windows' input-method messages. Fed by the XIM
// callbacks of X11InputContext (and by tests, with callback data they make).
// UI thread only.
class X11Preedit {
 public:
  // Delivers one message to the window; false once the window is gone.
  using Sender = std::function<bool(UINT message, WPARAM wParam, LPARAM lParam)>;
  // What every change of the composed text announces.
  static constexpr LPARAM kCompositionParts = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS;

  explicit X11Preedit(Sender send);

  // WM_IME_STARTCOMPOSITION, with an empty composition.
  void Start();
  // Replaces the changed characters (text, attributes from the XIM feedback,
  // clauses as runs of equal attributes, caret) and sends WM_IME_COMPOSITION
  // with kCompositionParts. Positions out of range are clamped.
  void Draw(const _XIMPreeditDrawCallbackStruct& draw);
  // Moves the caret as asked, writes its new place back into `caret` (XIM
  // wants it there) and sends WM_IME_COMPOSITION with kCompositionParts.
  void MoveCaret(_XIMPreeditCaretCallbackStruct& caret);
  // WM_IME_ENDCOMPOSITION; the composition is emptied.
  void Done();
  // Committed text: while composing it is the composition's result and goes
  // out as WM_IME_COMPOSITION with GCS_RESULTSTR (true); otherwise nothing is
  // sent (false) and the caller types it as characters.
  bool Commit(std::wstring_view text);

  bool IsComposing() const { return isComposing_; }
  const ImeComposition& Composition() const { return composition_; }

 private:
  void Replace(int first, int length, std::wstring_view text, std::vector<unsigned long> feedback);
  void Restyle(int first, const std::vector<unsigned long>& feedback);
  // Attributes and clauses from the feedback, then WM_IME_COMPOSITION.
  void Announce();

  Sender send_;
  ImeComposition composition_;
  // Per character, the XIM feedback the attributes come from.
  std::vector<unsigned long> feedback_;
  bool isComposing_ = false;
};

}  // namespace os
