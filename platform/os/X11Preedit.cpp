/*
 * Mirrors an input method's pre-edit in composition_ and tells the window about it through send_.
 * Draw edits the text and feedback_, which must stay the same length, and Announce derives
 * attributes and clauses from the feedback before sending. Ending takes two steps: Done empties
 * the composition but holds WM_IME_ENDCOMPOSITION back, so that a Commit that follows can still
 * send its result first; FinishEnding then sends the end once, whoever calls it first.
 */
#include "X11Preedit.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cstring>
#include <utility>

#include "TextConversion.h"

namespace os {

namespace {

// More than any input method composes; keeps a faulty one from growing the text without end.
constexpr std::size_t kMaxCharacters = 4096;

// XIMText counts characters, not bytes, so its length bounds only the wide form; the multibyte
// form is read up to its NUL.
std::wstring TextOf(const XIMText& text) {
  if (text.encoding_is_wchar != 0) {
    return text.string.wide_char == nullptr ? std::wstring()
                                            : std::wstring(text.string.wide_char, text.length);
  }
  // Xlib hands the multibyte form over in the locale's encoding, ended by NUL.
  return text.string.multi_byte == nullptr ? std::wstring() : AnsiToWide(text.string.multi_byte);
}

// One feedback per character of `text`; characters without one are plain.
std::vector<unsigned long> FeedbackOf(const XIMText& text, std::size_t characters) {
  std::vector<unsigned long> feedback(characters, 0);
  if (text.feedback != nullptr) {
    std::copy_n(text.feedback, std::min<std::size_t>(text.length, characters), feedback.begin());
  }
  return feedback;
}

// Whether the draw only restyles characters already there.
bool IsRestyle(const XIMText& text) {
  const bool hasString = text.encoding_is_wchar != 0 ? text.string.wide_char != nullptr
                                                     : text.string.multi_byte != nullptr;
  return !hasString && text.feedback != nullptr;
}

// Input methods show the segment being converted reversed (or highlighted)
// and the rest underlined; underlined text is converted once a segment is
// being converted, and still the typed input before that.
std::uint8_t AttributeOf(unsigned long feedback, bool isConverting) {
  if ((feedback & XIMReverse) != 0) {
    return ATTR_TARGET_CONVERTED;
  }
  if ((feedback & XIMHighlight) != 0) {
    return ATTR_TARGET_NOTCONVERTED;
  }
  return isConverting ? ATTR_CONVERTED : ATTR_INPUT;
}

}  // namespace

X11Preedit::X11Preedit(Sender send, Deferrer defer) : send_(std::move(send)), defer_(std::move(defer)) {}

void X11Preedit::Start() {
  // An end still held back belongs to the previous composition and must reach the window before
  // the new start.
  FinishEnding();
  composition_ = {};
  feedback_.clear();
  isComposing_ = true;
  send_(WM_IME_STARTCOMPOSITION, 0, 0);
}

void X11Preedit::Draw(const XIMPreeditDrawCallbackStruct& draw) {
  if (!isComposing_) {
    Start();
  }
  const int size = static_cast<int>(composition_.text.size());
  // With 5 characters, a change at 3 of length 4 is cut to length 2, which keeps the edit in
  // Replace within range. The length's limit depends on the clamped start, so the start comes
  // first.
  const int first = std::clamp(draw.chg_first, 0, size);
  const int length = std::clamp(draw.chg_length, 0, size - first);
  if (draw.text == nullptr) {
    Replace(first, length, {}, {});
  } else if (IsRestyle(*draw.text)) {
    Restyle(first, FeedbackOf(*draw.text, draw.text->length));
  } else {
    const std::wstring text = TextOf(*draw.text);
    // Sized by the converted text, not by the XIM length, so that Replace inserts as many feedback
    // entries as characters.
    Replace(first, length, text, FeedbackOf(*draw.text, text.size()));
  }
  composition_.cursor = std::clamp(draw.caret, 0, static_cast<int>(composition_.text.size()));
  Announce();
}

void X11Preedit::Replace(int first, int length, std::wstring_view text, std::vector<unsigned long> feedback) {
  const auto from = static_cast<std::size_t>(first);
  const auto count = static_cast<std::size_t>(length);
  composition_.text.replace(from, count, text);
  feedback_.erase(feedback_.begin() + first, feedback_.begin() + first + length);
  feedback_.insert(feedback_.begin() + first, feedback.begin(), feedback.end());
  if (composition_.text.size() > kMaxCharacters) {
    composition_.text.resize(kMaxCharacters);
    feedback_.resize(kMaxCharacters);
  }
}

void X11Preedit::Restyle(int first, const std::vector<unsigned long>& feedback) {
  const std::size_t count = std::min(feedback.size(), feedback_.size() - static_cast<std::size_t>(first));
  std::copy_n(feedback.begin(), count, feedback_.begin() + first);
}

void X11Preedit::MoveCaret(XIMPreeditCaretCallbackStruct& caret) {
  const int size = static_cast<int>(composition_.text.size());
  int& cursor = composition_.cursor;
  switch (caret.direction) {
    case XIMForwardChar:
      cursor = std::min(cursor + 1, size);
      break;
    case XIMBackwardChar:
      cursor = std::max(cursor - 1, 0);
      break;
    case XIMLineStart:
      cursor = 0;
      break;
    case XIMLineEnd:
      cursor = size;
      break;
    case XIMAbsolutePosition:
      cursor = std::clamp(caret.position, 0, size);
      break;
    default:  // words and lines: a single-line pre-edit keeps its caret
      break;
  }
  caret.position = cursor;
  Announce();
}

// Two underlined characters, two reversed and one underlined become converted, target converted
// and converted runs, with clauses 0, 2, 4 and 5: the start of each run, then the total length.
// Empty feedback leaves both lists empty, without that closing entry.
void X11Preedit::Announce() {
  const bool isConverting = std::any_of(feedback_.begin(), feedback_.end(), [](unsigned long feedback) {
    return (feedback & (XIMReverse | XIMHighlight)) != 0;
  });
  composition_.attributes.clear();
  composition_.clauses.clear();
  for (std::size_t i = 0; i < feedback_.size(); ++i) {
    composition_.attributes.push_back(AttributeOf(feedback_[i], isConverting));
    if (i == 0 || composition_.attributes[i] != composition_.attributes[i - 1]) {
      composition_.clauses.push_back(static_cast<std::uint32_t>(i));
    }
  }
  if (!feedback_.empty()) {
    composition_.clauses.push_back(static_cast<std::uint32_t>(feedback_.size()));
  }
  send_(WM_IME_COMPOSITION, 0, kCompositionParts);
}

void X11Preedit::Done() {
  if (!isComposing_) {
    return;
  }
  isComposing_ = false;
  composition_.text.clear();
  composition_.attributes.clear();
  composition_.clauses.clear();
  composition_.cursor = 0;
  feedback_.clear();
  isEnding_ = true;
  // The task may run after this object is gone, so it holds self_ only weakly. If Start, Cancel or
  // Commit has sent the end by then, it finds isEnding_ false and sends nothing.
  defer_([self = std::weak_ptr<X11Preedit*>(self_)] {
    if (const auto preedit = self.lock()) {
      (*preedit)->FinishEnding();
    }
  });
}

void X11Preedit::Cancel() {
  Done();
  FinishEnding();
}

void X11Preedit::FinishEnding() {
  if (isEnding_) {
    // Cleared before sending, as the window's handling of the message may lead back here and would
    // send the end twice.
    isEnding_ = false;
    send_(WM_IME_ENDCOMPOSITION, 0, 0);
  }
}

bool X11Preedit::Commit(std::wstring_view text) {
  if (!isComposing_ && !isEnding_) {
    return false;
  }
  composition_.result = text;
  // False means the window is gone, so no end follows. While still composing, FinishEnding does
  // nothing and the composition goes on. The method returns true in each of these cases, so that
  // the caller does not type the text as characters too.
  if (send_(WM_IME_COMPOSITION, 0, GCS_RESULTSTR)) {
    FinishEnding();
  }
  return true;
}

}  // namespace os
