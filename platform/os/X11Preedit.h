#pragma once

#include <functional>
#include <memory>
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
  // Runs a task once the events at hand are handled, unless the window is gone by then.
  using Deferrer = std::function<void(std::function<void()> task)>;
  // What every change of the composed text announces.
  static constexpr LPARAM kCompositionParts = GCS_COMPSTR | GCS_COMPATTR | GCS_COMPCLAUSE | GCS_CURSORPOS;

  X11Preedit(Sender send, Deferrer defer);

  // WM_IME_STARTCOMPOSITION, with an empty composition.
  void Start();
  // Replaces the changed characters (text, attributes from the XIM feedback,
  // clauses as runs of equal attributes, caret) and sends WM_IME_COMPOSITION
  // with kCompositionParts. Positions out of range are clamped.
  void Draw(const _XIMPreeditDrawCallbackStruct& draw);
  // Moves the caret as asked, writes its new place back into `caret` (XIM
  // wants it there) and sends WM_IME_COMPOSITION with kCompositionParts.
  void MoveCaret(_XIMPreeditCaretCallbackStruct& caret);
  // Empties the composition and ends it with WM_IME_ENDCOMPOSITION, after
  // the events at hand: input methods end the pre-edit before they commit
  // its text, while Windows sends the result first.
  void Done();
  // Ends a composition at once (its input context is going away).
  void Cancel();
  // Committed text: while composing, or ending a composition, it is the
  // composition's result and goes out as WM_IME_COMPOSITION with
  // GCS_RESULTSTR (true); otherwise nothing is sent (false) and the caller
  // types it as characters.
  bool Commit(std::wstring_view text);

  bool IsComposing() const { return isComposing_; }
  const ImeComposition& Composition() const { return composition_; }

 private:
  void Replace(int first, int length, std::wstring_view text, std::vector<unsigned long> feedback);
  void Restyle(int first, const std::vector<unsigned long>& feedback);
  // Attributes and clauses from the feedback, then WM_IME_COMPOSITION.
  void Announce();
  // Sends the WM_IME_ENDCOMPOSITION that Done held back, once.
  void FinishEnding();

  Sender send_;
  Deferrer defer_;
  ImeComposition composition_;
  // Per character, the XIM feedback the attributes come from.
  std::vector<unsigned long> feedback_;
  bool isComposing_ = false;
  bool isEnding_ = false;
  // Deferred tasks hold it weakly, to see whether this pre-edit still exists.
  std::shared_ptr<X11Preedit*> self_ = std::make_shared<X11Preedit*>(this);
};

}  // namespace os
