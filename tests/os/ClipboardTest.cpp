/*
 * Puts text on the X clipboard through os::Clipboard and reads it back with xclip, a separate
 * client, because under X11 the owner of a selection hands out its text on request. The test waits
 * for xclip to finish, so the clipboard has to answer without help from the test's thread. Further
 * cases cover replacing the text, losing the selection to another client, giving it up on
 * destruction, the size limit and a missing display.
 */
#include "Clipboard.h"

#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) break its headers.
#include <X11/Xlib.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CommandOutput.h"
#include "TempDir.h"
#include "WaitFor.h"
#include "XServerTest.h"

namespace {

using testing_support::WaitFor;

// "Grüße — 世界", in UTF-8 and in Latin-1 with '?' for what it lacks.
constexpr wchar_t kText[] = L"Gr\u00FC\u00DFe \u2014 \u4E16\u754C";
// The literal is split after \x9F because the "e" that follows would be read as one more hex
// digit.
constexpr char kTextUtf8[] = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE4\xB8\x96\xE7\x95\x8C";
// The dash and the two Chinese characters have no place in Latin-1, so three question marks stand
// for them.
constexpr char kTextLatin1[] = "Gr\xFC\xDF" "e ? ??";

using testing_support::CommandOutput;

std::string ReadClipboard(const std::string& target) {
  // xclip complains on stderr when a form is refused; with that dropped, a refusal reads as an
  // empty text.
  return CommandOutput("xclip -o -selection clipboard -t " + target + " 2>/dev/null");
}

class ClipboardTest : public testing_support::XServerTest<> {};

TEST_F(ClipboardTest, ServesTheTextInEveryForm) {
  os::Clipboard clipboard;
  ASSERT_TRUE(clipboard.SetText(kText));
  EXPECT_TRUE(clipboard.IsOwner());

  EXPECT_EQ(CommandOutput("xclip -o -selection clipboard"), kTextUtf8);
  const struct {
    const char* target;
    std::string expected;
  } cases[] = {
      {"UTF8_STRING", kTextUtf8},
      {"TEXT", kTextUtf8},
      {"STRING", kTextLatin1},
      {"TARGETS", "TARGETS\nTIMESTAMP\nUTF8_STRING\nSTRING\nTEXT\n"},
      {"image/png", ""},
  };
  // TARGETS is the owner's list of the forms it offers. image/png is not on it, so that request is
  // refused and reads as empty.
  for (const auto& test : cases) {
    EXPECT_EQ(ReadClipboard(test.target), test.expected) << test.target;
  }
}

TEST_F(ClipboardTest, NewTextReplacesTheOld) {
  os::Clipboard clipboard;
  ASSERT_TRUE(clipboard.SetText(L"first"));
  // Reading the first text in between makes sure it was really served before the second one takes
  // its place.
  ASSERT_EQ(ReadClipboard("UTF8_STRING"), "first");
  ASSERT_TRUE(clipboard.SetText(L"second"));
  EXPECT_EQ(ReadClipboard("UTF8_STRING"), "second");
  EXPECT_EQ(ReadClipboard("STRING"), "second");
}

TEST_F(ClipboardTest, StopsServingWhenAnotherClientTakesTheSelection) {
  os::Clipboard clipboard;
  ASSERT_TRUE(clipboard.SetText(kText));
  // xclip keeps serving in the background until it has answered one request.
  ASSERT_EQ(std::system("printf other | xclip -selection clipboard -i -loops 1 >/dev/null 2>&1"), 0);
  // The clipboard learns of its loss from an X event, so IsOwner may still say true for a moment
  // after xclip has taken over.
  EXPECT_TRUE(WaitFor([&] { return !clipboard.IsOwner(); }));
  EXPECT_EQ(ReadClipboard("UTF8_STRING"), "other");
}

TEST_F(ClipboardTest, TheSelectionGoesWithTheObject) {
  auto clipboard = std::make_unique<os::Clipboard>();
  ASSERT_TRUE(clipboard->SetText(L"gone soon"));
  clipboard.reset();

  ::Display* display = XOpenDisplay(nullptr);
  // With the object gone, a new connection asks the server itself whether anybody still owns the
  // selection.
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(XGetSelectionOwner(display, XInternAtom(display, "CLIPBOARD", False)), static_cast<::Window>(None));
  XCloseDisplay(display);
}

TEST_F(ClipboardTest, TakesTextsUpToTheLimit) {
  os::Clipboard clipboard;
  const std::string largest(os::Clipboard::kMaxTextBytes, 'a');
  ASSERT_TRUE(clipboard.SetText(std::wstring(largest.begin(), largest.end())));
  EXPECT_EQ(ReadClipboard("UTF8_STRING"), largest);

  // Over the limit in UTF-8 though not in characters: refused, the old text stays.
  EXPECT_FALSE(clipboard.SetText(std::wstring(os::Clipboard::kMaxTextBytes / 2 + 1, L'\u00FC')));
  // Each ü takes two bytes in UTF-8, so half the limit plus one of them is too long although the
  // character count is well below it.
  EXPECT_TRUE(clipboard.IsOwner());
}

TEST(ClipboardWithoutServerTest, SetTextFailsWithoutADisplay) {
  const char* previous = std::getenv("DISPLAY");
  // Copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = previous != nullptr ? previous : "";
  setenv("DISPLAY", ":4095", 1);
  os::Clipboard clipboard;
  EXPECT_FALSE(clipboard.SetText(L"text"));
  EXPECT_FALSE(clipboard.IsOwner());
  // A variable that was not set must be unset again, since an empty DISPLAY is not the same as
  // none.
  if (previous != nullptr) {
    setenv("DISPLAY", saved.c_str(), 1);
  } else {
    unsetenv("DISPLAY");
  }
}

}  // namespace
