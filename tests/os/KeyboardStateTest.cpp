#include "KeyboardState.h"

#include <gtest/gtest.h>

#include <X11/keysym.h>

#include <vector>

#include "X11KeyMap.h"

namespace os {
namespace {

constexpr std::int16_t kDown = static_cast<std::int16_t>(0x8000);

const KeyDescription kShiftLeft = DescribeKey(XK_Shift_L, XK_Shift_L, 50);
const KeyDescription kShiftRight = DescribeKey(XK_Shift_R, XK_Shift_R, 62);
const KeyDescription kControl = DescribeKey(XK_Control_L, XK_Control_L, 37);
const KeyDescription kAlt = DescribeKey(XK_Alt_L, XK_Alt_L, 64);
const KeyDescription kAltGr = DescribeKey(XK_ISO_Level3_Shift, XK_ISO_Level3_Shift, 108);
const KeyDescription kX = DescribeKey(XK_x, XK_x, 53);
const KeyDescription kF10 = DescribeKey(XK_F10, XK_F10, 76);

TEST(KeyboardStateTest, ModifiersAreDownOnEitherSideAndEachSideApart) {
  KeyboardState keyboard;
  EXPECT_FALSE(keyboard.Apply(kShiftRight, true));
  EXPECT_EQ(keyboard.State(VK_SHIFT), kDown);
  EXPECT_EQ(keyboard.State(VK_RSHIFT), kDown);
  EXPECT_EQ(keyboard.State(VK_LSHIFT), 0);
  EXPECT_FALSE(keyboard.Apply(kShiftLeft, true));
  EXPECT_TRUE(keyboard.Apply(kShiftRight, false));
  EXPECT_EQ(keyboard.State(VK_SHIFT), kDown);
  keyboard.Apply(kShiftLeft, false);
  EXPECT_EQ(keyboard.State(VK_SHIFT), 0);

  keyboard.Apply(kAltGr, true);
  EXPECT_TRUE(keyboard.IsDown(VK_MENU));
  EXPECT_TRUE(keyboard.IsDown(VK_RMENU));
  EXPECT_FALSE(keyboard.IsDown(VK_LMENU));
}

TEST(KeyboardStateTest, APressOfAKeyThatIsDownIsARepeat) {
  KeyboardState keyboard;
  EXPECT_FALSE(keyboard.Apply(kX, true));
  EXPECT_TRUE(keyboard.Apply(kX, true));
  EXPECT_EQ(keyboard.State('X'), kDown);
  EXPECT_TRUE(keyboard.Apply(kX, false));
  EXPECT_EQ(keyboard.State('X'), 0);
  EXPECT_FALSE(keyboard.Apply(kX, false));
}

TEST(KeyboardStateTest, EventModifiersCorrectKeysSeenOrMissedElsewhere) {
  KeyboardState keyboard;
  keyboard.Apply(kShiftRight, true);
  keyboard.SyncModifiers(false, true, false);
  EXPECT_EQ(keyboard.State(VK_SHIFT), 0);  // released while another client had the focus
  EXPECT_EQ(keyboard.State(VK_LCONTROL), kDown);  // pressed there
  keyboard.Apply(DescribeKey(XK_Control_R, XK_Control_R, 105), true);
  keyboard.SyncModifiers(false, true, false);
  EXPECT_EQ(keyboard.State(VK_RCONTROL), kDown);
  EXPECT_EQ(keyboard.State(VK_LCONTROL), kDown);
}

TEST(KeyboardStateTest, LockKeysReportTheirLightsInBitZero) {
  KeyboardState keyboard;
  keyboard.SetLocks(true, false, true);
  EXPECT_EQ(keyboard.State(VK_CAPITAL), 1);
  EXPECT_EQ(keyboard.State(VK_NUMLOCK), 0);
  EXPECT_EQ(keyboard.State(VK_SCROLL), 1);
  keyboard.Apply(DescribeKey(XK_Caps_Lock, XK_Caps_Lock, 66), true);
  EXPECT_EQ(keyboard.State(VK_CAPITAL), static_cast<std::int16_t>(0x8001));
}

struct Step {
  const KeyDescription& key;
  bool isPress;
  UINT message;
};

void ExpectMessages(const std::vector<Step>& steps, const char* name) {
  KeyboardState keyboard;
  for (std::size_t i = 0; i < steps.size(); ++i) {
    keyboard.Apply(steps[i].key, steps[i].isPress);
    EXPECT_EQ(keyboard.MessageFor(steps[i].key, steps[i].isPress), steps[i].message) << name << " step " << i;
  }
}

TEST(KeyboardStateTest, AltAndF10MakeSystemKeysAsOnWindows) {
  ExpectMessages({{kX, true, WM_KEYDOWN}, {kX, false, WM_KEYUP}}, "plain key");
  ExpectMessages({{kAlt, true, WM_SYSKEYDOWN},
                  {kX, true, WM_SYSKEYDOWN},
                  {kX, false, WM_SYSKEYUP},
                  {kAlt, false, WM_KEYUP}},
                 "Alt+X");
  ExpectMessages({{kAlt, true, WM_SYSKEYDOWN}, {kAlt, true, WM_SYSKEYDOWN}, {kAlt, false, WM_SYSKEYUP}},
                 "Alt alone, repeated");
  ExpectMessages({{kControl, true, WM_KEYDOWN},
                  {kAlt, true, WM_KEYDOWN},
                  {kX, true, WM_KEYDOWN},
                  {kX, false, WM_KEYUP},
                  {kAlt, false, WM_KEYUP}},
                 "Ctrl+Alt+X");
  ExpectMessages({{kF10, true, WM_SYSKEYDOWN}, {kF10, false, WM_SYSKEYUP}}, "F10");
  ExpectMessages({{kControl, true, WM_KEYDOWN}, {kF10, true, WM_KEYDOWN}}, "Ctrl+F10");
}

}  // namespace
}  // namespace os
