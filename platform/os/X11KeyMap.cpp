/*
 * Translates an X key's keycode and keysyms into the virtual-key code, scan code and lParam that
 * Windows key messages carry. DescribeKey looks the virtual key up by keysym and falls back on the
 * key's place on the US layout, while the scan code comes from the keycode alone. KeyMessageLParam
 * then packs that scan code with the state of the transition. The tables are constant and no call
 * keeps state.
 */
#include "X11KeyMap.h"

#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <string_view>

namespace os {

namespace {

using namespace std::string_view_literals;

// The Linux input code of X keycode k is k − 8.
constexpr unsigned int kEvdevOffset = 8;
// Linux input codes 1 (Esc) to 88 (F12) are the PC set-1 scan codes.
constexpr unsigned int kLastSetOneCode = 88;

constexpr LPARAM kPreviousStateBit = LPARAM{1} << 30;
constexpr LPARAM kTransitionBit = LPARAM{1} << 31;
constexpr LPARAM kContextCodeBit = LPARAM{1} << 29;
constexpr int kScanCodeShift = 16;

// A virtualKey of 0, as in a value-initialised entry, means that the keysym has no virtual key;
// DescribeKey tests for it to start its fallback.
struct KeysymKey {
  KeySym keysym;
  WPARAM virtualKey;
  WPARAM sidedKey;  // 0: the same as virtualKey
};
// Letters, digits and F keys are ranges, handled apart.
constexpr KeysymKey kKeysymKeys[] = {
    {XK_BackSpace, VK_BACK, 0},
    {XK_Tab, VK_TAB, 0},
    {XK_ISO_Left_Tab, VK_TAB, 0},
    {XK_Return, VK_RETURN, 0},
    {XK_KP_Enter, VK_RETURN, 0},
    {XK_Escape, VK_ESCAPE, 0},
    {XK_space, VK_SPACE, 0},
    {XK_Pause, VK_PAUSE, 0},
    {XK_Caps_Lock, VK_CAPITAL, 0},
    {XK_Num_Lock, VK_NUMLOCK, 0},
    {XK_Scroll_Lock, VK_SCROLL, 0},
    {XK_Print, VK_SNAPSHOT, 0},
    {XK_Insert, VK_INSERT, 0},
    {XK_Delete, VK_DELETE, 0},
    {XK_Home, VK_HOME, 0},
    {XK_End, VK_END, 0},
    {XK_Prior, VK_PRIOR, 0},
    {XK_Next, VK_NEXT, 0},
    {XK_Left, VK_LEFT, 0},
    {XK_Up, VK_UP, 0},
    {XK_Right, VK_RIGHT, 0},
    {XK_Down, VK_DOWN, 0},
    {XK_Clear, VK_CLEAR, 0},
    // The keypad without Num Lock.
    {XK_KP_Insert, VK_INSERT, 0},
    {XK_KP_Delete, VK_DELETE, 0},
    {XK_KP_Home, VK_HOME, 0},
    {XK_KP_End, VK_END, 0},
    {XK_KP_Prior, VK_PRIOR, 0},
    {XK_KP_Next, VK_NEXT, 0},
    {XK_KP_Left, VK_LEFT, 0},
    {XK_KP_Up, VK_UP, 0},
    {XK_KP_Right, VK_RIGHT, 0},
    {XK_KP_Down, VK_DOWN, 0},
    {XK_KP_Begin, VK_CLEAR, 0},
    // The keypad's operators, and its decimal key with either mark.
    {XK_KP_Multiply, VK_MULTIPLY, 0},
    {XK_KP_Add, VK_ADD, 0},
    {XK_KP_Subtract, VK_SUBTRACT, 0},
    {XK_KP_Decimal, VK_DECIMAL, 0},
    {XK_KP_Separator, VK_DECIMAL, 0},
    {XK_KP_Divide, VK_DIVIDE, 0},
    // Modifiers; AltGr is the right Alt.
    {XK_Shift_L, VK_SHIFT, VK_LSHIFT},
    {XK_Shift_R, VK_SHIFT, VK_RSHIFT},
    {XK_Control_L, VK_CONTROL, VK_LCONTROL},
    {XK_Control_R, VK_CONTROL, VK_RCONTROL},
    {XK_Alt_L, VK_MENU, VK_LMENU},
    {XK_Meta_L, VK_MENU, VK_LMENU},
    {XK_Alt_R, VK_MENU, VK_RMENU},
    {XK_Meta_R, VK_MENU, VK_RMENU},
    {XK_ISO_Level3_Shift, VK_MENU, VK_RMENU},
    {XK_Super_L, VK_LWIN, 0},
    {XK_Super_R, VK_RWIN, 0},
    {XK_Menu, VK_APPS, 0},
    // Punctuation, by the unshifted character of the US layout.
    {XK_semicolon, VK_OEM_1, 0},
    {XK_equal, VK_OEM_PLUS, 0},
    {XK_comma, VK_OEM_COMMA, 0},
    {XK_minus, VK_OEM_MINUS, 0},
    {XK_period, VK_OEM_PERIOD, 0},
    {XK_slash, VK_OEM_2, 0},
    {XK_grave, VK_OEM_3, 0},
    {XK_bracketleft, VK_OEM_4, 0},
    {XK_backslash, VK_OEM_5, 0},
    {XK_bracketright, VK_OEM_6, 0},
    {XK_apostrophe, VK_OEM_7, 0},
};

// The unshifted characters of the US layout's main block, from Linux input
// code 2 (the 1 key) on; NUL where a key types none.
constexpr std::string_view kUsMainBlock = "1234567890-=\0\0qwertyuiop[]\0\0asdfghjkl;'`\0\\zxcvbnm,./"sv;
constexpr unsigned int kUsMainBlockFirstCode = 2;

// scanCode leaves out the 0xE0 prefix, which isExtended stands for: right Ctrl is input code 97
// with scan code 0x1D, extended, while left Ctrl is code 29, the same 0x1D, not extended.
struct ScanCode {
  unsigned int evdevCode;
  unsigned int scanCode;
  bool isExtended;
};
// Keys whose Linux input code is not their set-1 scan code, or that are extended.
constexpr ScanCode kScanCodes[] = {
    {69, 0x45, true},  // Num Lock: Windows reports it extended, Pause not
    {96, 0x1C, true},   {97, 0x1D, true},  {98, 0x35, true},  {99, 0x37, true},  {100, 0x38, true},
    {102, 0x47, true},  {103, 0x48, true}, {104, 0x49, true}, {105, 0x4B, true}, {106, 0x4D, true},
    {107, 0x4F, true},  {108, 0x50, true}, {109, 0x51, true}, {110, 0x52, true}, {111, 0x53, true},
    {119, 0x45, false}, {125, 0x5B, true}, {126, 0x5C, true}, {127, 0x5D, true},
    // F13 .. F24
    {183, 0x64, false}, {184, 0x65, false}, {185, 0x66, false}, {186, 0x67, false}, {187, 0x68, false},
    {188, 0x69, false}, {189, 0x6A, false}, {190, 0x6B, false}, {191, 0x6C, false}, {192, 0x6D, false},
    {193, 0x6E, false}, {194, 0x76, false},
};

constexpr WPARAM kLastFunctionKey = 24;

// Both cases of a letter share one virtual key: XK_c and XK_C each give 'A' + 2, 'C'. A keysym
// found neither in the ranges nor in the table gives all zeros.
KeysymKey KeyOfKeysym(KeySym keysym) {
  if (keysym >= XK_a && keysym <= XK_z) {
    return {keysym, 'A' + (keysym - XK_a), 0};
  }
  if (keysym >= XK_A && keysym <= XK_Z) {
    return {keysym, 'A' + (keysym - XK_A), 0};
  }
  if (keysym >= XK_0 && keysym <= XK_9) {
    return {keysym, '0' + (keysym - XK_0), 0};
  }
  if (keysym >= XK_KP_0 && keysym <= XK_KP_9) {
    return {keysym, VK_NUMPAD0 + (keysym - XK_KP_0), 0};
  }
  if (keysym >= XK_F1 && keysym < XK_F1 + kLastFunctionKey) {
    return {keysym, VK_F1 + (keysym - XK_F1), 0};
  }
  const auto* found = std::find_if(std::begin(kKeysymKeys), std::end(kKeysymKeys),
                                   [keysym](const KeysymKey& entry) { return entry.keysym == keysym; });
  return found == std::end(kKeysymKeys) ? KeysymKey{} : *found;
}

// Latin-1 keysyms equal their character codes, so a character of the block serves as a keysym as
// it is. Code 30 gives index 28, 'a'; code 14 gives index 12, a NUL, which equals NoSymbol and so
// matches no key.
KeySym UsKeysymAt(unsigned int evdevCode) {
  const unsigned int index = evdevCode - kUsMainBlockFirstCode;
  return evdevCode >= kUsMainBlockFirstCode && index < kUsMainBlock.size()
             ? static_cast<KeySym>(static_cast<unsigned char>(kUsMainBlock[index]))
             : NoSymbol;
}

ScanCode ScanCodeOf(unsigned int evdevCode) {
  const auto* found = std::find_if(std::begin(kScanCodes), std::end(kScanCodes),
                                   [evdevCode](const ScanCode& entry) { return entry.evdevCode == evdevCode; });
  // The table goes before the general rule because code 69 lies within set 1's range and would
  // otherwise pass as 0x45 without the extended flag, which is what Pause reports.
  if (found != std::end(kScanCodes)) {
    return *found;
  }
  // Codes from 89 on that are not in the table get 0, unknown, rather than a wrong scan code.
  return {evdevCode, evdevCode <= kLastSetOneCode ? evdevCode : 0, false};
}

}  // namespace

KeyDescription DescribeKey(unsigned long unshifted, unsigned long typed, unsigned int keycode) {
  const unsigned int evdevCode = keycode >= kEvdevOffset ? keycode - kEvdevOffset : 0;
  // Only keypad keys follow the modifiers: the keypad's 7 gives VK_NUMPAD7 when `typed` is XK_KP_7
  // and VK_HOME when it is XK_KP_Home. Other keys must keep one virtual key whatever Shift does,
  // so Shift+1 stays '1'.
  const KeySym keysym = IsKeypadKey(unshifted) && typed != NoSymbol ? typed : unshifted;
  KeysymKey key = KeyOfKeysym(keysym);
  // A Cyrillic letter on keycode 38 matches nothing above; input code 30 then finds 'a' on the US
  // layout and gives 'A'.
  if (key.virtualKey == 0) {
    key = KeyOfKeysym(UsKeysymAt(evdevCode));
  }
  const ScanCode scan = ScanCodeOf(evdevCode);
  return {key.virtualKey, key.sidedKey != 0 ? key.sidedKey : key.virtualKey, scan.scanCode, scan.isExtended};
}

LPARAM KeyMessageLParam(const KeyDescription& key, const KeyTransition& transition) {
  // Pressing A (scan code 0x1E) gives 0x001E0001, and its release adds bits 30 and 31: 0xC01E0001.
  // The mask keeps the scan code in bits 16 to 23, clear of the flags above.
  LPARAM lParam = 1 | static_cast<LPARAM>(key.scanCode & 0xFF) << kScanCodeShift;
  if (key.isExtended) {
    lParam |= KF_EXTENDED_BIT;
  }
  if (transition.isAltDown) {
    lParam |= kContextCodeBit;
  }
  if (transition.wasDown || !transition.isPress) {
    lParam |= kPreviousStateBit;
  }
  if (!transition.isPress) {
    lParam |= kTransitionBit;
  }
  return lParam;
}

}  // namespace os
