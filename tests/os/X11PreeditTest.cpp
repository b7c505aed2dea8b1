/*
 * Plays the part of an X input method: it builds the pre-edit callbacks by hand, passes them to an
 * `X11Preedit`, and compares the composition it keeps and the Windows IME messages it sends. The
 * usual path is start, draws and caret moves, done, and perhaps a commit. Messages collect in
 * `sent_`; postponed work collects in `deferred_` and runs only when a test calls `RunDeferred`,
 * so tests decide whether a commit comes before or after it.
 */
#include "X11Preedit.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <clocale>
#include <functional>
#include <string>
#include <vector>

namespace os {
namespace {

// Leaves out the WPARAM, so no test here checks it. The defaulted comparison lets whole message
// lists be compared.
struct Sent {
  UINT message;
  LPARAM lParam;
  bool operator==(const Sent&) const = default;
};

// The lParam expected with each draw and caret move; a committed result carries `GCS_RESULTSTR`
// instead.
constexpr LPARAM kParts = X11Preedit::kCompositionParts;

// A pre-edit whose messages are recorded and whose deferred tasks wait until
// the test runs them, as the loop would after the events at hand.
class X11PreeditTest : public ::testing::Test {
 protected:
  // Multibyte input method text is in the locale's encoding, so the UTF-8 literals need a UTF-8
  // locale. The setting is process-wide, hence the reset after each test.
  void SetUp() override { std::setlocale(LC_ALL, "C.UTF-8"); }
  void TearDown() override { std::setlocale(LC_ALL, "C"); }

  void RunDeferred() {
    std::vector<std::function<void()>> tasks;
    // Emptying the list first lets a task defer another without disturbing the loop; the new one
    // waits for the next call.
    tasks.swap(deferred_);
    for (auto& task : tasks) {
      task();
    }
  }

  // Draws `text` (UTF-8, multibyte form) over [first, first + length).
  void DrawMultibyte(int caret, int first, int length, const char* text, std::vector<XIMFeedback> feedback) {
    // A copy, because `XIMText` takes a pointer to writable characters.
    std::string bytes = text;
    XIMText ximText{};
    // The length counts characters, not bytes. Feedback has one entry per character, so its size
    // serves: three for "你好吗", which is nine bytes.
    ximText.length = static_cast<unsigned short>(feedback.size());
    ximText.feedback = feedback.data();
    ximText.encoding_is_wchar = False;
    ximText.string.multi_byte = bytes.data();
    XIMPreeditDrawCallbackStruct draw{caret, first, length, &ximText};
    preedit_.Draw(draw);
  }

  void DrawWide(int caret, int first, int length, std::wstring text, std::vector<XIMFeedback> feedback) {
    XIMText ximText{};
    ximText.length = static_cast<unsigned short>(text.size());
    // A null pointer stands for text without any styling.
    ximText.feedback = feedback.empty() ? nullptr : feedback.data();
    ximText.encoding_is_wchar = True;
    ximText.string.wide_char = text.data();
    XIMPreeditDrawCallbackStruct draw{caret, first, length, &ximText};
    preedit_.Draw(draw);
  }

  void Erase(int caret, int first, int length) {
    // A draw with no text at all deletes the range.
    XIMPreeditDrawCallbackStruct draw{caret, first, length, nullptr};
    preedit_.Draw(draw);
  }

  int MoveCaret(XIMCaretDirection direction, int position = 0) {
    XIMPreeditCaretCallbackStruct caret{position, direction, XIMIsPrimary};
    preedit_.MoveCaret(caret);
    // The callback reports the resulting caret through the same struct, so this is the position
    // after clamping.
    return caret.position;
  }

  const ImeComposition& Composition() const { return preedit_.Composition(); }

  std::vector<Sent> sent_;
  std::vector<std::function<void()>> deferred_;
  // Declared after the two lists its callbacks write to, so it is built after them and destroyed
  // before them.
  X11Preedit preedit_{[this](UINT message, WPARAM, LPARAM lParam) {
                        sent_.push_back({message, lParam});
                        return true;
                      },
                      [this](std::function<void()> task) { deferred_.push_back(std::move(task)); }};
};

TEST_F(X11PreeditTest, DrawsBecomeTheCompositionAndItsMessages) {
  preedit_.Start();
  DrawMultibyte(2, 0, 0, "ni", {XIMUnderline, XIMUnderline});
  EXPECT_TRUE(preedit_.IsComposing());
  EXPECT_EQ(Composition().text, L"ni");
  EXPECT_EQ(Composition().attributes, (std::vector<std::uint8_t>{ATTR_INPUT, ATTR_INPUT}));
  // Clause boundaries start at 0 and end at the text's length; equal styling throughout makes a
  // single clause.
  EXPECT_EQ(Composition().clauses, (std::vector<std::uint32_t>{0, 2}));
  EXPECT_EQ(Composition().cursor, 2);

  // Converting: the target segment reversed, the rest underlined.
  DrawMultibyte(1, 0, 2, "你好吗", {XIMReverse, XIMUnderline, XIMUnderline});
  EXPECT_EQ(Composition().text, L"你好吗");
  // A reversed segment changes the meaning of the underlined rest: it counts as converted here,
  // whereas underlining alone was plain input above.
  EXPECT_EQ(Composition().attributes,
            (std::vector<std::uint8_t>{ATTR_TARGET_CONVERTED, ATTR_CONVERTED, ATTR_CONVERTED}));
  // A boundary falls where the styling changes: one reversed character, then two underlined, gives
  // 0, 1, 3.
  EXPECT_EQ(Composition().clauses, (std::vector<std::uint32_t>{0, 1, 3}));
  EXPECT_EQ(Composition().cursor, 1);

  EXPECT_EQ(sent_, (std::vector<Sent>{{WM_IME_STARTCOMPOSITION, 0}, {WM_IME_COMPOSITION, kParts},
                                      {WM_IME_COMPOSITION, kParts}}));
}

TEST_F(X11PreeditTest, WideTextReplacementsDeletionsAndRestyles) {
  DrawWide(3, 0, 0, L"abc", {});  // a draw without start starts the composition
  EXPECT_EQ(sent_.front().message, WM_IME_STARTCOMPOSITION);
  EXPECT_EQ(Composition().attributes, (std::vector<std::uint8_t>{ATTR_INPUT, ATTR_INPUT, ATTR_INPUT}));

  // Replaces the one character at index 1: "a" + "XY" + "c".
  DrawWide(2, 1, 1, L"XY", {XIMUnderline, XIMUnderline});
  EXPECT_EQ(Composition().text, L"aXYc");
  Erase(1, 1, 2);
  EXPECT_EQ(Composition().text, L"ac");
  EXPECT_EQ(Composition().cursor, 1);

  // Feedback without a string restyles what is there.
  XIMFeedback reverse[] = {XIMReverse};
  // Zeroed, so its string pointer is null, which marks the draw as styling only.
  XIMText restyle{};
  restyle.length = 1;
  restyle.feedback = reverse;
  XIMPreeditDrawCallbackStruct draw{1, 1, 1, &restyle};
  preedit_.Draw(draw);
  EXPECT_EQ(Composition().text, L"ac");
  // The 'a' was not part of the draw, yet it turns from input to converted: attributes follow from
  // the styling of the whole text.
  EXPECT_EQ(Composition().attributes, (std::vector<std::uint8_t>{ATTR_CONVERTED, ATTR_TARGET_CONVERTED}));
}

TEST_F(X11PreeditTest, PositionsFromTheInputMethodAreClamped) {
  preedit_.Start();
  // With nothing there yet, start 5 and length 7 both become 0, and caret 99 becomes 3, the end of
  // the new text.
  DrawWide(99, 5, 7, L"abc", {});
  EXPECT_EQ(Composition().text, L"abc");
  EXPECT_EQ(Composition().cursor, 3);
  // Start -2 becomes 0 and length 99 covers all three characters, so "z" replaces everything;
  // caret -4 becomes 0.
  DrawWide(-4, -2, 99, L"z", {});
  EXPECT_EQ(Composition().text, L"z");
  EXPECT_EQ(Composition().cursor, 0);
  XIMFeedback many[] = {XIMReverse, XIMReverse, XIMReverse};
  XIMText restyle{};
  restyle.length = 3;
  restyle.feedback = many;
  XIMPreeditDrawCallbackStruct draw{0, 0, 3, &restyle};
  preedit_.Draw(draw);
  // Three styles for a single character: the surplus ones are dropped.
  EXPECT_EQ(Composition().attributes, (std::vector<std::uint8_t>{ATTR_TARGET_CONVERTED}));

  // A method that never stops composing is cut off.
  for (int i = 0; i < 3; ++i) {
    DrawWide(0, 0, 0, std::wstring(2000, L'x'), {});
  }
  // 6000 characters were added to the one present. Text and attributes must be cut to the same
  // size, since they match index by index.
  EXPECT_EQ(Composition().text.size(), 4096u);
  EXPECT_EQ(Composition().attributes.size(), 4096u);
}

TEST_F(X11PreeditTest, CaretMovesStayInsideTheText) {
  preedit_.Start();
  DrawWide(0, 0, 0, L"abcd", {});
  // Drops the start and draw messages, so that the count below covers caret moves only.
  sent_.clear();
  EXPECT_EQ(MoveCaret(XIMForwardChar), 1);
  EXPECT_EQ(MoveCaret(XIMLineEnd), 4);
  EXPECT_EQ(MoveCaret(XIMForwardChar), 4);
  EXPECT_EQ(MoveCaret(XIMBackwardChar), 3);
  EXPECT_EQ(MoveCaret(XIMLineStart), 0);
  EXPECT_EQ(MoveCaret(XIMBackwardChar), 0);
  EXPECT_EQ(MoveCaret(XIMAbsolutePosition, 2), 2);
  EXPECT_EQ(MoveCaret(XIMAbsolutePosition, 40), 4);
  // The position given is ignored for this direction, and the caret stays at 4.
  EXPECT_EQ(MoveCaret(XIMDontChange, 1), 4);
  EXPECT_EQ(Composition().cursor, 4);
  // Nine moves, nine messages: those stopped at either end of the text, or changing nothing, are
  // announced too.
  EXPECT_EQ(sent_.size(), 9u);
  EXPECT_EQ(sent_.back(), (Sent{WM_IME_COMPOSITION, kParts}));
}

TEST_F(X11PreeditTest, TextCommittedAfterThePreeditEndedIsItsResult) {
  preedit_.Start();
  DrawMultibyte(1, 0, 0, "你", {XIMReverse});
  // The input method clears its text before it ends, so the result can't be taken from what is
  // left of the composition.
  Erase(0, 0, 1);
  preedit_.Done();
  EXPECT_FALSE(preedit_.IsComposing());
  EXPECT_EQ(sent_.back().message, WM_IME_COMPOSITION);  // the end waits for a commit

  // True means the text was taken as the composition's result and is not to be typed as well.
  EXPECT_TRUE(preedit_.Commit(L"你"));
  EXPECT_EQ(Composition().result, L"你");
  EXPECT_TRUE(Composition().text.empty());
  RunDeferred();
  const std::vector<Sent> tail(sent_.end() - 2, sent_.end());
  // The result has to precede the end message.
  EXPECT_EQ(tail, (std::vector<Sent>{{WM_IME_COMPOSITION, GCS_RESULTSTR}, {WM_IME_ENDCOMPOSITION, 0}}));

  // Once ended, commits are typed text again.
  sent_.clear();
  // False leaves the text to the caller, and no message is sent for it.
  EXPECT_FALSE(preedit_.Commit(L"a"));
  EXPECT_TRUE(sent_.empty());
}

TEST_F(X11PreeditTest, CompositionEndsWithoutResultOnceTheEventsAreHandled) {
  preedit_.Start();
  DrawWide(1, 0, 0, L"a", {});
  preedit_.Done();
  // No commit came in the meantime, so the postponed task ends the composition by itself.
  RunDeferred();
  EXPECT_EQ(sent_.back(), (Sent{WM_IME_ENDCOMPOSITION, 0}));
  EXPECT_EQ(std::count(sent_.begin(), sent_.end(), Sent{WM_IME_ENDCOMPOSITION, 0}), 1);

  // A new composition right after the last one ends that one first.
  sent_.clear();
  preedit_.Start();
  preedit_.Done();
  preedit_.Start();
  // The second start has already sent the pending end, so the task left over from the first must
  // not end the new composition.
  RunDeferred();
  EXPECT_EQ(sent_, (std::vector<Sent>{{WM_IME_STARTCOMPOSITION, 0}, {WM_IME_ENDCOMPOSITION, 0},
                                      {WM_IME_STARTCOMPOSITION, 0}}));
  EXPECT_TRUE(preedit_.IsComposing());
}

TEST_F(X11PreeditTest, CommitWhileComposingIsTheResult) {
  preedit_.Start();
  DrawWide(1, 0, 0, L"a", {});
  EXPECT_TRUE(preedit_.Commit(L"啊"));
  EXPECT_EQ(sent_.back(), (Sent{WM_IME_COMPOSITION, GCS_RESULTSTR}));
  // Only `Done` leads to the end; a commit before it leaves the composition open for further
  // draws.
  EXPECT_TRUE(preedit_.IsComposing());
}

}  // namespace
}  // namespace os
