#include "SShellTray.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EventTrayNotify.h"
#include "ProgramControlsSuite.h"
#include "SHostWnd.h"
#include "TextConversion.h"
#include "ToolkitEnvironment.h"
#include "TrayerProcess.h"
#include "WaitFor.h"
#include "X11ErrorTrap.h"

namespace controls {
namespace {

using testing_support::ToolkitEnvironment;

// The fixture's icons as the tray paints them (no alpha visual in trayer).
constexpr std::uint32_t kRed = 0xFF0000;
constexpr std::uint32_t kGreen = 0x00FF00;
constexpr std::uint32_t kBlue = 0x0000FF;
constexpr std::uint32_t kLogoYellow = 0xFFFF00;

class SShellTrayTest : public ProgramControlsSuite {
 protected:

  void SetUp() override {
    ProgramControlsSuite::SetUp();
    probe_ = XOpenDisplay(environment_->Display().c_str());
    ASSERT_NE(probe_, nullptr);
  }
  void TearDown() override {
    host_.reset();
    if (probe_ != nullptr) {
      XCloseDisplay(probe_);
    }
  }

  // The tray layout's control, in a host window made (not shown) from it.
  SShellTray& CreateTrayHost() {
    host_ = std::make_unique<toolkit::SHostWnd>("LAYOUT:xml_tray");
    EXPECT_NE(host_->Create(0, 0, 0, 0, 0, 0, 0), 0u);
    auto* tray = host_->FindChildByName2<SShellTray>("tray_008");
    EXPECT_NE(tray, nullptr);
    return *tray;
  }

  // A control made from one element, as a layout makes it.
  static std::unique_ptr<toolkit::SWindow> CreateFromXml(const std::string& element) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(element.c_str()));
    std::unique_ptr<toolkit::SWindow> window = environment_->App().CreateWindowByName("shellnotifyicon");
    window->InitFromXml(document.document_element());
    return window;
  }

  static const os::TrayIcon& IconOf(const toolkit::SWindow& window) {
    return *dynamic_cast<const SShellTray&>(window).Icon();
  }

  static bool Dock(const os::TrayIcon& icon) {
    return environment_->PumpUntil([&] { return icon.IsInTray(); }, std::chrono::seconds{10});
  }

  // The window's area in root coordinates.
  os::RECT RootRect(os::HWND hwnd) const {
    os::X11ErrorTrap trap(probe_);
    XWindowAttributes attributes{};
    Window child = None;
    int x = 0;
    int y = 0;
    const auto window = static_cast<Window>(hwnd);
    if (XGetWindowAttributes(probe_, window, &attributes) == 0 ||
        !XTranslateCoordinates(probe_, window, DefaultRootWindow(probe_), 0, 0, &x, &y, &child)) {
      return {};
    }
    return {x, y, x + attributes.width, y + attributes.height};
  }

  bool Exists(os::HWND hwnd) const {
    os::X11ErrorTrap trap(probe_);
    XWindowAttributes attributes{};
    return XGetWindowAttributes(probe_, static_cast<Window>(hwnd), &attributes) != 0 && !trap.HasFailed();
  }

  // The colour at the middle of the icon's window, 0xRRGGBB; 1 when unreadable.
  std::uint32_t MiddleColour(const os::TrayIcon& icon) const {
    const os::RECT rect = RootRect(icon.Handle());
    if (rect.IsEmpty()) {
      return 1;
    }
    os::X11ErrorTrap trap(probe_);
    XImage* image = XGetImage(probe_, static_cast<Window>(icon.Handle()), rect.Width() / 2, rect.Height() / 2, 1, 1,
                              AllPlanes, ZPixmap);
    if (image == nullptr) {
      return 1;
    }
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0)) & 0xFFFFFF;
    XDestroyImage(image);
    return pixel;
  }

  bool ShowsColour(const os::TrayIcon& icon, std::uint32_t colour) {
    return environment_->PumpUntil([&] { return icon.IsInTray() && MiddleColour(icon) == colour; });
  }

  std::string Utf8Name(os::HWND hwnd) const {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    std::string name;
    if (XGetWindowProperty(probe_, static_cast<Window>(hwnd), XInternAtom(probe_, "_NET_WM_NAME", False), 0, 1024,
                           False, AnyPropertyType, &type, &format, &count, &remaining, &data) == Success &&
        data != nullptr) {
      name.assign(reinterpret_cast<const char*>(data), count);
    }
    XFree(data);
    return name;
  }

  Display* probe_ = nullptr;
  std::unique_ptr<toolkit::SHostWnd> host_;
};


TEST_F(SShellTrayTest, DocksWithItsIconRaisesClicksAndLeavesWithTheControl) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  SShellTray& tray = CreateTrayHost();
  std::vector<EventTrayNotify> notices;
  host_->MapEvent("tray_008", kEventTrayNotify, [&](toolkit::EventArgs& event) {
    notices.push_back(dynamic_cast<EventTrayNotify&>(event));
    return true;
  });
  ASSERT_NE(tray.Icon(), nullptr);
  const os::TrayIcon& icon = *tray.Icon();
  ASSERT_TRUE(Dock(icon));
  EXPECT_EQ(icon.Tip(), L"Emberwatch");
  // The first icon of the list; the one that does not load is skipped.
  ASSERT_TRUE(ShowsColour(icon, kRed));

  // trayer lays its panel out after taking the icon: wait until the icon
  // sits inside the right-aligned panel before clicking it.
  const int screenWidth = DisplayWidth(probe_, DefaultScreen(probe_));
  ASSERT_TRUE(environment_->PumpUntil([&] {
    const os::RECT rect = RootRect(icon.Handle());
    return !rect.IsEmpty() && rect.right <= screenWidth && rect.right > screenWidth - 40 && rect.top >= 0;
  }));
  const os::RECT rect = RootRect(icon.Handle());
  ASSERT_EQ(ToolkitEnvironment::Run("xdotool mousemove " + std::to_string(rect.left + rect.Width() / 2) + " " +
                                    std::to_string(rect.top + rect.Height() / 2) + " click 1"),
            0);
  const auto isPress = [](const EventTrayNotify& notice) { return notice.lParam == os::WM_LBUTTONDOWN; };
  ASSERT_TRUE(environment_->PumpUntil([&] { return std::any_of(notices.begin(), notices.end(), isPress); }));
  const EventTrayNotify& press = *std::find_if(notices.begin(), notices.end(), isPress);
  EXPECT_EQ(press.id, kEventTrayNotify);
  EXPECT_EQ(press.name, "on_EventTrayNotify");
  EXPECT_EQ(press.sender, &tray);
  EXPECT_EQ(press.message, SShellTrayMsgWnd::kCallbackMessage);
  EXPECT_EQ(press.wParam, SShellTray::kIconId);

  const os::HWND docked = icon.Handle();
  host_.reset();
  EXPECT_TRUE(testing_support::WaitFor([&] { return !Exists(docked); }));
}

TEST_F(SShellTrayTest, FallsBackToTheLogoWhenNoIconLoads) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  // An index past the list starts again at the first icon, or the logo.
  const auto tray = CreateFromXml(R"(<shellnotifyicon icons="NO_SUCH_ICON;;" deficoidx="3"/>)");
  ASSERT_TRUE(Dock(IconOf(*tray)));
  EXPECT_TRUE(ShowsColour(IconOf(*tray), kLogoYellow));
}

TEST_F(SShellTrayTest, TheTipKeepsItsFirst127Characters) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  const auto tray = CreateFromXml("<shellnotifyicon tip=\"" + std::string(200, 'x') + "\"/>");
  const os::TrayIcon& icon = IconOf(*tray);
  EXPECT_EQ(icon.Tip(), std::wstring(127, L'x'));
  ASSERT_TRUE(Dock(icon));

  // Changed at run time, the docked icon is renamed.
  const std::wstring tip = L"余烬 " + std::wstring(200, L'ü');
  EXPECT_TRUE(tray->SetAttribute(L"tip", tip));
  EXPECT_EQ(icon.Tip(), tip.substr(0, 127));
  EXPECT_TRUE(environment_->PumpUntil([&] { return Utf8Name(icon.Handle()) == os::WideToUtf8(tip.substr(0, 127)); }));
}

TEST_F(SShellTrayTest, TheAnimationRunsToTheEndAndWrapsToTheStartFrame) {
  testing_support::TrayerProcess trayer;
  ASSERT_TRUE(trayer.IsRunning());
  SShellTray& tray = CreateTrayHost();
  const os::TrayIcon& icon = *tray.Icon();
  ASSERT_TRUE(Dock(icon));
  ASSERT_TRUE(ShowsColour(icon, kRed));

  ASSERT_TRUE(tray.StartAnimation());
  // Frames 0 (red), 1, 2, then back to the start frame 1, never to 0.
  std::vector<std::uint32_t> seen{kRed};
  ASSERT_TRUE(environment_->PumpUntil([&] {
    const std::uint32_t colour = MiddleColour(icon);
    if ((colour == kRed || colour == kGreen || colour == kBlue) && colour != seen.back()) {
      seen.push_back(colour);
    }
    return seen.size() == 5;
  }));
  EXPECT_EQ(seen, (std::vector<std::uint32_t>{kRed, kGreen, kBlue, kGreen, kBlue}));

  // Stopped, at most a frame already under way still lands.
  tray.StopAnimation();
  int changes = 0;
  std::uint32_t last = MiddleColour(icon);
  environment_->PumpUntil(
      [&] {
        const std::uint32_t colour = MiddleColour(icon);
        changes += colour != last ? 1 : 0;
        last = colour;
        return changes > 1;
      },
      std::chrono::milliseconds{1000});
  EXPECT_LE(changes, 1);
}

}  // namespace
}  // namespace controls
