/*
 * Checks how X key events are translated into Windows terms, without needing an X server.
 * `DescribeKey` turns two keysyms and a keycode into a virtual key, its sided form, a scan code
 * and an extended flag; `KeyMessageLParam` then packs that description and a key transition into a
 * message's lParam. Tables hold inputs beside expected results, and the tests walk them, printing
 * the row's name on a mismatch. Nothing is shared but constant tables, so the tests can run in any
 * order.
 */
#include "X11KeyMap.h"

#include <gtest/gtest.h>

#include <X11/XF86keysym.h>
#include <X11/keysym.h>

namespace os {
namespace {

// X keycode of a Linux input code, as X servers with evdev keycodes number keys.
constexpr unsigned int Key(unsigned int evdevCode) { return evdevCode + 8; }

// One key with what `DescribeKey` must make of it. Rows are filled by position, so the order of
// the fields matters.
struct KeyCase {
  const char* name;
  // The keysym without modifiers. It lets the 7 key stay '7' even when Shift makes it type an
  // ampersand.
  unsigned long unshifted;
  // The keysym with the modifiers in force. On the keypad it decides the result: `XK_KP_Left`
  // typed as `XK_KP_4` is numpad 4, typed as itself it is the left arrow.
  unsigned long typed;
  // An X keycode, 8 above the input code: `Key(30)` is 38 and its scan code is 0x1E, 30 again.
  // Extended keys break that pattern: `Key(96)` has scan code 0x1C.
  unsigned int keycode;
  WPARAM virtualKey;
  // Differs from `virtualKey` just for Shift, Ctrl and Alt, where it tells left from right.
  WPARAM sidedKey;
  unsigned int scanCode;
  // Separates keys that share a scan code: both Ctrl keys have 0x1D, and only the right one is
  // extended. The Shift keys need no flag, since 0x2A and 0x36 already differ.
  bool isExtended;
};

// Function key codes are consecutive from F1 at 0x70, which makes F13 0x7C and F24 0x87.
constexpr WPARAM VK_F13 = VK_F1 + 12;
constexpr WPARAM VK_F24 = VK_F1 + 23;

// Some rows guard less obvious rules. The Cyrillic keysym names no Latin letter, so 'A' has to
// come from the key's place. Num Lock and Pause share scan code 0x45, and it is Num Lock that is
// extended. F13 does not continue from F12: the scan codes jump from 0x58 to 0x64. The last row
// has a keysym and keycode with no Windows counterpart in the mapping, and must give zeros
// throughout instead of a near match.
const KeyCase kKeyCases[] = {
    {"letter", XK_a, XK_A, Key(30), 'A', 'A', 0x1E, false},
    {"digit", XK_7, XK_ampersand, Key(8), '7', '7', 0x08, false},
    {"Cyrillic layout letter at the place of A", XK_Cyrillic_ef, XK_Cyrillic_ef, Key(30), 'A', 'A', 0x1E, false},
    {"Return", XK_Return, XK_Return, Key(28), VK_RETURN, VK_RETURN, 0x1C, false},
    {"keypad Enter", XK_KP_Enter, XK_KP_Enter, Key(96), VK_RETURN, VK_RETURN, 0x1C, true},
    {"Escape", XK_Escape, XK_Escape, Key(1), VK_ESCAPE, VK_ESCAPE, 0x01, false},
    {"Tab", XK_Tab, XK_ISO_Left_Tab, Key(15), VK_TAB, VK_TAB, 0x0F, false},
    {"Backspace", XK_BackSpace, XK_BackSpace, Key(14), VK_BACK, VK_BACK, 0x0E, false},
    {"Space", XK_space, XK_space, Key(57), VK_SPACE, VK_SPACE, 0x39, false},
    {"arrow", XK_Left, XK_Left, Key(105), VK_LEFT, VK_LEFT, 0x4B, true},
    {"arrow up", XK_Up, XK_Up, Key(103), VK_UP, VK_UP, 0x48, true},
    {"Insert", XK_Insert, XK_Insert, Key(110), VK_INSERT, VK_INSERT, 0x52, true},
    {"Delete", XK_Delete, XK_Delete, Key(111), VK_DELETE, VK_DELETE, 0x53, true},
    {"Home", XK_Home, XK_Home, Key(102), VK_HOME, VK_HOME, 0x47, true},
    {"End", XK_End, XK_End, Key(107), VK_END, VK_END, 0x4F, true},
    {"Page Up", XK_Prior, XK_Prior, Key(104), VK_PRIOR, VK_PRIOR, 0x49, true},
    {"Page Down", XK_Next, XK_Next, Key(109), VK_NEXT, VK_NEXT, 0x51, true},
    {"keypad arrow without Num Lock", XK_KP_Left, XK_KP_Left, Key(75), VK_LEFT, VK_LEFT, 0x4B, false},
    {"keypad 4 with Num Lock", XK_KP_Left, XK_KP_4, Key(75), VK_NUMPAD0 + 4, VK_NUMPAD0 + 4, 0x4B, false},
    {"keypad 0 with Num Lock", XK_KP_Insert, XK_KP_0, Key(82), VK_NUMPAD0, VK_NUMPAD0, 0x52, false},
    {"keypad Home without Num Lock", XK_KP_Home, XK_KP_Home, Key(71), VK_HOME, VK_HOME, 0x47, false},
    {"keypad 5 without Num Lock", XK_KP_Begin, XK_KP_Begin, Key(76), VK_CLEAR, VK_CLEAR, 0x4C, false},
    {"keypad Delete without Num Lock", XK_KP_Delete, XK_KP_Delete, Key(83), VK_DELETE, VK_DELETE, 0x53, false},
    {"keypad decimal with Num Lock", XK_KP_Delete, XK_KP_Decimal, Key(83), VK_DECIMAL, VK_DECIMAL, 0x53, false},
    {"keypad /", XK_KP_Divide, XK_KP_Divide, Key(98), VK_DIVIDE, VK_DIVIDE, 0x35, true},
    {"keypad *", XK_KP_Multiply, XK_KP_Multiply, Key(55), VK_MULTIPLY, VK_MULTIPLY, 0x37, false},
    {"keypad -", XK_KP_Subtract, XK_KP_Subtract, Key(74), VK_SUBTRACT, VK_SUBTRACT, 0x4A, false},
    {"keypad +", XK_KP_Add, XK_KP_Add, Key(78), VK_ADD, VK_ADD, 0x4E, false},
    {"left Shift", XK_Shift_L, XK_Shift_L, Key(42), VK_SHIFT, VK_LSHIFT, 0x2A, false},
    {"right Shift", XK_Shift_R, XK_Shift_R, Key(54), VK_SHIFT, VK_RSHIFT, 0x36, false},
    {"left Ctrl", XK_Control_L, XK_Control_L, Key(29), VK_CONTROL, VK_LCONTROL, 0x1D, false},
    {"right Ctrl", XK_Control_R, XK_Control_R, Key(97), VK_CONTROL, VK_RCONTROL, 0x1D, true},
    {"left Alt", XK_Alt_L, XK_Meta_L, Key(56), VK_MENU, VK_LMENU, 0x38, false},
    {"right Alt", XK_Alt_R, XK_Meta_R, Key(100), VK_MENU, VK_RMENU, 0x38, true},
    {"AltGr", XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, Key(100), VK_MENU, VK_RMENU, 0x38, true},
    {"left Windows", XK_Super_L, XK_Super_L, Key(125), VK_LWIN, VK_LWIN, 0x5B, true},
    {"right Windows", XK_Super_R, XK_Super_R, Key(126), VK_RWIN, VK_RWIN, 0x5C, true},
    {"Apps", XK_Menu, XK_Menu, Key(127), VK_APPS, VK_APPS, 0x5D, true},
    {"Caps Lock", XK_Caps_Lock, XK_Caps_Lock, Key(58), VK_CAPITAL, VK_CAPITAL, 0x3A, false},
    {"Num Lock", XK_Num_Lock, XK_Num_Lock, Key(69), VK_NUMLOCK, VK_NUMLOCK, 0x45, true},
    {"Scroll Lock", XK_Scroll_Lock, XK_Scroll_Lock, Key(70), VK_SCROLL, VK_SCROLL, 0x46, false},
    {"Pause", XK_Pause, XK_Break, Key(119), VK_PAUSE, VK_PAUSE, 0x45, false},
    {"Print Screen", XK_Print, XK_Sys_Req, Key(99), VK_SNAPSHOT, VK_SNAPSHOT, 0x37, true},
    {"F1", XK_F1, XK_F1, Key(59), VK_F1, VK_F1, 0x3B, false},
    {"F12", XK_F12, XK_F12, Key(88), VK_F12, VK_F12, 0x58, false},
    {"F13", XK_F13, XK_F13, Key(183), VK_F13, VK_F13, 0x64, false},
    {"F24", XK_F24, XK_F24, Key(194), VK_F24, VK_F24, 0x76, false},
    {";", XK_semicolon, XK_colon, Key(39), VK_OEM_1, VK_OEM_1, 0x27, false},
    {"=", XK_equal, XK_plus, Key(13), VK_OEM_PLUS, VK_OEM_PLUS, 0x0D, false},
    {",", XK_comma, XK_less, Key(51), VK_OEM_COMMA, VK_OEM_COMMA, 0x33, false},
    {"-", XK_minus, XK_underscore, Key(12), VK_OEM_MINUS, VK_OEM_MINUS, 0x0C, false},
    {".", XK_period, XK_greater, Key(52), VK_OEM_PERIOD, VK_OEM_PERIOD, 0x34, false},
    {"/", XK_slash, XK_question, Key(53), VK_OEM_2, VK_OEM_2, 0x35, false},
    {"`", XK_grave, XK_asciitilde, Key(41), VK_OEM_3, VK_OEM_3, 0x29, false},
    {"[", XK_bracketleft, XK_braceleft, Key(26), VK_OEM_4, VK_OEM_4, 0x1A, false},
    {"\\", XK_backslash, XK_bar, Key(43), VK_OEM_5, VK_OEM_5, 0x2B, false},
    {"]", XK_bracketright, XK_braceright, Key(27), VK_OEM_6, VK_OEM_6, 0x1B, false},
    {"'", XK_apostrophe, XK_quotedbl, Key(40), VK_OEM_7, VK_OEM_7, 0x28, false},
    {"key without a code", XF86XK_AudioMute, XF86XK_AudioMute, Key(113), 0, 0, 0, false},
};

TEST(X11KeyMapTest, KeysGetWindowsCodesScanCodesAndExtendedFlags) {
  for (const KeyCase& c : kKeyCases) {
    // Checks below are non-fatal, so one wrong row does not hide the others.
    const KeyDescription key = DescribeKey(c.unshifted, c.typed, c.keycode);
    EXPECT_EQ(key.virtualKey, c.virtualKey) << c.name;
    EXPECT_EQ(key.sidedKey, c.sidedKey) << c.name;
    EXPECT_EQ(key.scanCode, c.scanCode) << c.name;
    EXPECT_EQ(key.isExtended, c.isExtended) << c.name;
  }
}

TEST(X11KeyMapTest, LettersDigitsAndFunctionKeysCoverTheirRanges) {
  for (unsigned long i = 0; i < 26; ++i) {
    // Keycode 0 belongs to no X key, so the keysym alone must decide here. Both alphabets are
    // consecutive: i = 2 turns `XK_c` into 'C'.
    EXPECT_EQ(DescribeKey(XK_a + i, XK_a + i, 0).virtualKey, 'A' + i);
  }
  for (unsigned long i = 0; i < 10; ++i) {
    EXPECT_EQ(DescribeKey(XK_0 + i, XK_0 + i, 0).virtualKey, '0' + i);
    // The unshifted keysym stays at Insert while the typed one varies, which shows that the digit
    // is taken from the latter.
    EXPECT_EQ(DescribeKey(XK_KP_Insert, XK_KP_0 + i, 0).virtualKey, VK_NUMPAD0 + i);
  }
  for (unsigned long i = 0; i < 24; ++i) {
    EXPECT_EQ(DescribeKey(XK_F1 + i, XK_F1 + i, 0).virtualKey, VK_F1 + i);
  }
  // One past F24, where Windows has no function key left: the answer must be 0, not the next
  // number in the row.
  EXPECT_EQ(DescribeKey(XK_F1 + 24, XK_F1 + 24, 0).virtualKey, 0u);
}

// A key, what happened to it, and the lParam expected. The one keysym serves as both unshifted and
// typed.
struct LParamCase {
  const char* name;
  unsigned long keysym;
  unsigned int keycode;
  KeyTransition transition;
  // Initialised in braces from values with bit 31 set, which compiles only while `LPARAM` is wider
  // than 32 bits.
  LPARAM lParam;
};

// From the low end: repeat count 1 in bits 0 to 15, scan code in 16 to 23, then bit 24 extended,
// 29 Alt held, 30 down before, 31 released. Releasing the right arrow gives 0x80000000 +
// 0x40000000 + 0x01000000 + 0x4D0000 + 1 = 0xC14D0001. Flags a row leaves out are false, so the
// Alt release has bit 29 clear.
const LParamCase kLParamCases[] = {
    {"press", XK_Return, Key(28), {.isPress = true}, 0x001C0001},
    {"extended press", XK_KP_Enter, Key(96), {.isPress = true}, 0x011C0001},
    {"auto-repeat", XK_Return, Key(28), {.isPress = true, .wasDown = true}, 0x401C0001},
    {"release", XK_Return, Key(28), {.isPress = false, .wasDown = true}, 0xC01C0001},
    {"extended release", XK_Right, Key(106), {.isPress = false, .wasDown = true}, 0xC14D0001},
    {"press with Alt", XK_x, Key(45), {.isPress = true, .isAltDown = true}, 0x202D0001},
    {"Alt itself", XK_Alt_L, Key(56), {.isPress = true, .isAltDown = true}, 0x20380001},
    {"Alt released", XK_Alt_R, Key(100), {.isPress = false, .wasDown = true}, 0xC1380001},
};

TEST(X11KeyMapTest, LParamCarriesScanCodeAndStateBits) {
  for (const LParamCase& c : kLParamCases) {
    const KeyDescription key = DescribeKey(c.keysym, c.keysym, c.keycode);
    EXPECT_EQ(KeyMessageLParam(key, c.transition), c.lParam) << c.name;
  }
  const KeyDescription extended = DescribeKey(XK_KP_Enter, XK_KP_Enter, Key(96));
  // The mask is applied to the whole lParam, so the constant must stand for the bit in its place
  // there. An empty transition shows that the flag comes from the key alone.
  EXPECT_NE(KeyMessageLParam(extended, {}) & KF_EXTENDED_BIT, 0);
}

}  // namespace
}  // namespace os
