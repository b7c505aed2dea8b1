/*
 * Translates CEF mouse and key events into the parameters of the DevTools protocol's input
 * commands. The mouse methods start from MouseBase, which fills in the position, modifiers and
 * pressed buttons, and then add what their event type needs. Key finds the key's location first,
 * because the name lookup depends on it, and then builds either a character event or a key-down or
 * key-up. Nothing is kept between calls, so each result follows from its event alone.
 */
#include "page/InputEvents.h"

#include <array>
#include <string_view>

#include "TextConversion.h"

namespace browser::page {

namespace {

// The numbers are those of KeyboardEvent.location and are sent as they are, so they must not be
// renumbered.
enum class Location { kStandard = 0, kLeft = 1, kRight = 2, kKeypad = 3 };

struct NamedKey {
  int virtualKey;
  std::string_view key;
  std::string_view code;
};

// Windows virtual-key codes of the keys whose KeyboardEvent.key is a name.
constexpr std::array kNamedKeys{
    NamedKey{0x08, "Backspace", "Backspace"}, NamedKey{0x09, "Tab", "Tab"},
    NamedKey{0x0D, "Enter", "Enter"},         NamedKey{0x10, "Shift", "Shift"},
    NamedKey{0x11, "Control", "Control"},     NamedKey{0x12, "Alt", "Alt"},
    NamedKey{0x13, "Pause", "Pause"},         NamedKey{0x14, "CapsLock", "CapsLock"},
    NamedKey{0x1B, "Escape", "Escape"},       NamedKey{0x21, "PageUp", "PageUp"},
    NamedKey{0x22, "PageDown", "PageDown"},   NamedKey{0x23, "End", "End"},
    NamedKey{0x24, "Home", "Home"},           NamedKey{0x25, "ArrowLeft", "ArrowLeft"},
    NamedKey{0x26, "ArrowUp", "ArrowUp"},     NamedKey{0x27, "ArrowRight", "ArrowRight"},
    NamedKey{0x28, "ArrowDown", "ArrowDown"}, NamedKey{0x2C, "PrintScreen", "PrintScreen"},
    NamedKey{0x2D, "Insert", "Insert"},       NamedKey{0x2E, "Delete", "Delete"},
    NamedKey{0x5B, "Meta", "MetaLeft"},       NamedKey{0x5C, "Meta", "MetaRight"},
    NamedKey{0x5D, "ContextMenu", "ContextMenu"}, NamedKey{0x90, "NumLock", "NumLock"},
    NamedKey{0x91, "ScrollLock", "ScrollLock"},
};

struct PrintableKey {
  int virtualKey;
  char key;
  char shiftedKey;
  std::string_view code;
};

// US layout punctuation and the keypad's operators.
constexpr std::array kPrintableKeys{
    PrintableKey{0x20, ' ', ' ', "Space"},        PrintableKey{0xBA, ';', ':', "Semicolon"},
    PrintableKey{0xBB, '=', '+', "Equal"},        PrintableKey{0xBC, ',', '<', "Comma"},
    PrintableKey{0xBD, '-', '_', "Minus"},        PrintableKey{0xBE, '.', '>', "Period"},
    PrintableKey{0xBF, '/', '?', "Slash"},        PrintableKey{0xC0, '`', '~', "Backquote"},
    PrintableKey{0xDB, '[', '{', "BracketLeft"},  PrintableKey{0xDC, '\\', '|', "Backslash"},
    PrintableKey{0xDD, ']', '}', "BracketRight"}, PrintableKey{0xDE, '\'', '"', "Quote"},
    PrintableKey{0x6A, '*', '*', "NumpadMultiply"}, PrintableKey{0x6B, '+', '+', "NumpadAdd"},
    PrintableKey{0x6D, '-', '-', "NumpadSubtract"}, PrintableKey{0x6E, '.', '.', "NumpadDecimal"},
    PrintableKey{0x6F, '/', '/', "NumpadDivide"},
};

constexpr int kVkShift = 0x10;
constexpr int kVkControl = 0x11;
constexpr int kVkAlt = 0x12;
constexpr int kVkReturn = 0x0D;
constexpr int kVkNumpad0 = 0x60;
constexpr int kVkF1 = 0x70;

const char* ButtonName(cef_mouse_button_type_t button) {
  switch (button) {
    case MBT_MIDDLE:
      return "middle";
    case MBT_RIGHT:
      return "right";
    // Left shares the final return, which also covers a value outside the enum.
    case MBT_LEFT:
      break;
  }
  return "left";
}

// The engine's bit mask of pressed buttons (left 1, right 2, middle 4).
int PressedButtons(std::uint32_t flags) {
  // The engine's bits differ from CEF's flags, so each is mapped by itself: left and middle held
  // together give 1 | 4 = 5.
  return ((flags & EVENTFLAG_LEFT_MOUSE_BUTTON) ? 1 : 0) | ((flags & EVENTFLAG_RIGHT_MOUSE_BUTTON) ? 2 : 0) |
         ((flags & EVENTFLAG_MIDDLE_MOUSE_BUTTON) ? 4 : 0);
}

Json::Value MouseBase(const char* type, const CefMouseEvent& event) {
  Json::Value params(Json::objectValue);
  params["type"] = type;
  params["x"] = event.x;
  params["y"] = event.y;
  // CEF packs keyboard modifiers and held buttons into one flag word, so the same field feeds both
  // this value and `buttons`.
  params["modifiers"] = InputEvents::Modifiers(event.modifiers);
  params["buttons"] = PressedButtons(event.modifiers);
  return params;
}

Location LocationOf(const CefKeyEvent& event) {
  // The keypad flag is tested first and wins over any side.
  if (event.modifiers & EVENTFLAG_IS_KEY_PAD) {
    return Location::kKeypad;
  }
  // Shift, Control, Alt and the two Meta keys (0x5B, 0x5C) exist on both sides of a keyboard; only
  // these can be left or right.
  const bool isSided =
      event.windows_key_code == kVkShift || event.windows_key_code == kVkControl || event.windows_key_code == kVkAlt ||
      event.windows_key_code == 0x5B || event.windows_key_code == 0x5C;
  if (isSided && (event.modifiers & EVENTFLAG_IS_RIGHT)) {
    return Location::kRight;
  }
  // A sided key without the right flag counts as left, so these keys always get a side.
  if (isSided) {
    return Location::kLeft;
  }
  return Location::kStandard;
}

// key and code of a key-down or key-up; both empty when unknown.
std::pair<std::string, std::string> KeyAndCode(const CefKeyEvent& event, Location location) {
  const int vk = event.windows_key_code;
  const bool isShifted = (event.modifiers & EVENTFLAG_SHIFT_DOWN) != 0;
  const bool isCapsLocked = (event.modifiers & EVENTFLAG_CAPS_LOCK_ON) != 0;
  if (vk >= 'A' && vk <= 'Z') {
    // Shift and Caps Lock cancel each other. For 0x41, either one alone gives "A", while both or
    // neither give "a"; the code is "KeyA" in each case, since it names the physical key.
    const char letter = static_cast<char>(isShifted != isCapsLocked ? vk : vk - 'A' + 'a');
    return {std::string(1, letter), std::string("Key") + static_cast<char>(vk)};
  }
  if (vk >= '0' && vk <= '9') {
    // Indexed by the digit, in US layout order starting at 0: Shift with '2' picks index 2, which
    // is "@", and the code stays "Digit2".
    constexpr std::string_view kShiftedDigits = ")!@#$%^&*(";
    const char key = isShifted ? kShiftedDigits[static_cast<std::size_t>(vk - '0')] : static_cast<char>(vk);
    return {std::string(1, key), std::string("Digit") + static_cast<char>(vk)};
  }
  if (vk >= kVkNumpad0 && vk <= kVkNumpad0 + 9) {
    // 0x65 is 5 above kVkNumpad0, so it gives the key "5" and the code "Numpad5". Shift plays no
    // part here.
    const char digit = static_cast<char>('0' + vk - kVkNumpad0);
    return {std::string(1, digit), std::string("Numpad") + digit};
  }
  // Covers F1 to F24, 0x70 to 0x87; 0x7B gives 11 + 1, so "F12". Key and code are the same for
  // these.
  if (vk >= kVkF1 && vk < kVkF1 + 24) {
    return {"F" + std::to_string(vk - kVkF1 + 1), "F" + std::to_string(vk - kVkF1 + 1)};
  }
  // Has to come before the named keys, whose 0x0D entry would give the main key's code "Enter".
  if (vk == kVkReturn && location == Location::kKeypad) {
    return {"Enter", "NumpadEnter"};
  }
  for (const PrintableKey& printable : kPrintableKeys) {
    if (printable.virtualKey == vk) {
      // The keypad operators list the same character twice, so Shift doesn't change them.
      return {std::string(1, isShifted ? printable.shiftedKey : printable.key), std::string(printable.code)};
    }
  }
  for (const NamedKey& named : kNamedKeys) {
    if (named.virtualKey == vk) {
      std::string code(named.code);
      // A side is added only where the table's code equals the key: Shift on the right becomes
      // "ShiftRight", while 0x5C already has "MetaRight" and stays as it is. Other keys have
      // neither side, so "Enter" keeps its plain code.
      if (location == Location::kLeft && code == named.key) {
        code += "Left";
      } else if (location == Location::kRight && code == named.key) {
        code += "Right";
      }
      return {std::string(named.key), code};
    }
  }
  return {};
}

}  // namespace

int InputEvents::Modifiers(std::uint32_t flags) {
  // The protocol's own bits are Alt 1, Control 2, Meta 4 and Shift 8, with CEF's command key sent
  // as Meta. Control with Shift gives 2 | 8 = 10.
  return ((flags & EVENTFLAG_ALT_DOWN) ? 1 : 0) | ((flags & EVENTFLAG_CONTROL_DOWN) ? 2 : 0) |
         ((flags & EVENTFLAG_COMMAND_DOWN) ? 4 : 0) | ((flags & EVENTFLAG_SHIFT_DOWN) ? 8 : 0);
}

Json::Value InputEvents::MouseButton(const CefMouseEvent& event, cef_mouse_button_type_t button, bool mouseUp,
                                     int clickCount) {
  Json::Value params = MouseBase(mouseUp ? "mouseReleased" : "mousePressed", event);
  // `button` is the one that changed, while `buttons` from MouseBase is the set held according to
  // the event's flags.
  params["button"] = ButtonName(button);
  params["clickCount"] = clickCount;
  return params;
}

Json::Value InputEvents::MouseMove(const CefMouseEvent& event, bool mouseLeave) {
  Json::Value params = MouseBase("mouseMoved", event);
  // The engine starts drags only for moves that name the held button.
  params["button"] = (event.modifiers & EVENTFLAG_LEFT_MOUSE_BUTTON)     ? "left"
                     : (event.modifiers & EVENTFLAG_MIDDLE_MOUSE_BUTTON) ? "middle"
                     : (event.modifiers & EVENTFLAG_RIGHT_MOUSE_BUTTON)  ? "right"
                                                                          : "none";
  if (mouseLeave) {
    // The pointer went out of the view: a move outside it lets the page see the leave.
    params["x"] = -1;
    params["y"] = -1;
  }
  return params;
}

Json::Value InputEvents::MouseWheel(const CefMouseEvent& event, int deltaX, int deltaY) {
  Json::Value params = MouseBase("mouseWheel", event);
  params["button"] = "none";
  // CEF's wheel deltas are positive for up and left, the protocol's for down and right, so both
  // signs are flipped: a deltaY of 120 is sent as -120.
  params["deltaX"] = -deltaX;
  params["deltaY"] = -deltaY;
  return params;
}

Json::Value InputEvents::Key(const CefKeyEvent& event) {
  Json::Value params(Json::objectValue);
  const Location location = LocationOf(event);
  params["modifiers"] = Modifiers(event.modifiers);
  params["windowsVirtualKeyCode"] = event.windows_key_code;
  params["nativeVirtualKeyCode"] = event.native_key_code;
  params["isSystemKey"] = event.is_system_key;
  params["isKeypad"] = location == Location::kKeypad;
  params["location"] = static_cast<int>(location);
  // Only character events carry text. They return early without a `code`, since their character
  // doesn't tell which physical key was pressed.
  if (event.type == KEYEVENT_CHAR) {
    // The event's character is one UTF-16 unit, while the JSON needs UTF-8, so it is converted:
    // U+00E9 becomes two bytes.
    const std::string text = os::WideToUtf8(os::Utf16ToWide(std::u16string(1, event.character)));
    params["type"] = "char";
    params["text"] = text;
    // A zero unmodified character means that none was given, and the typed text is used instead.
    params["unmodifiedText"] = event.unmodified_character ? os::WideToUtf8(os::Utf16ToWide(std::u16string(1, event.unmodified_character))) : text;
    params["key"] = text;
    return params;
  }
  // A raw key-down produces no text in the engine; typed characters come from the separate
  // character event, so sending text here as well would enter them twice. Each type other than
  // key-up and character ends up as a key-down.
  params["type"] = event.type == KEYEVENT_KEYUP ? "keyUp" : "rawKeyDown";
  const auto [key, code] = KeyAndCode(event, location);
  // An unknown key is still sent with its virtual-key codes, just without `key` and `code`.
  if (!key.empty()) {
    params["key"] = key;
    params["code"] = code;
  }
  return params;
}


}  // namespace browser::page
