/*
 * Shows host windows on an X server, works them with the pointer or through their own calls, and
 * checks what comes out in recorded calls, canvas pixels, window pixels or X properties. A static
 * environment serves a whole suite, while the window under test belongs to the single test, so
 * helpers that use it need a window made first. Effects of input and posted messages arrive
 * through the message loop, which is why tests pump until a condition holds before they compare.
 * The paint fixture builds a small window of its own from XML and covers it with a marker colour,
 * so that whatever still has that colour was not repainted.
 */
#include "SHostWnd.h"

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "SHostDialog.h"
#include "SharedSegments.h"
#include "ToolkitEnvironment.h"
#include "WindowApi.h"
#include "WindowPixels.h"

namespace toolkit {
namespace {

using testing_support::ToolkitEnvironment;

// The label's colour as loaded, and below it the one the class time_font_15 gives. Their red
// values are 230 and 190, far enough apart that the tolerance in HasPixel cannot take one for the
// other.
constexpr Color kOpenText{0xE6, 0x8F, 0x4A, 255};
constexpr Color kClosedText{0xBE, 0xB6, 0xA7, 255};

// What a tooltip was told, for the tooltip-hook test.
struct ToolTipLog {
  std::vector<std::wstring> tips;
  int clears = 0;
};

// Keeps a reference to the log, so the log must outlive every tooltip made over it.
class RecordingToolTip : public IToolTip {
 public:
  explicit RecordingToolTip(ToolTipLog& log) : log_(log) {}
  bool PreTranslateMessage(const ToolTipMessage&) override { return false; }
  void UpdateTip(const TipId&, const os::RECT&, std::wstring_view text, int) override {
    // The text comes as a view, so the log stores a string of its own that stays valid after the
    // call.
    log_.tips.emplace_back(text);
  }
  void ClearTip() override { ++log_.clears; }
  void RelayEvent(const ToolTipMessage&) override {}

 private:
  ToolTipLog& log_;
};

class RecordingToolTipFactory : public IToolTipFactory {
 public:
  explicit RecordingToolTipFactory(ToolTipLog& log) : log_(log) {}
  std::unique_ptr<IToolTip> CreateToolTip(os::HWND) override { return std::make_unique<RecordingToolTip>(log_); }
  // The tooltip is passed by value, so it is freed when the parameter goes, although the body is
  // empty.
  void DestroyToolTip(std::unique_ptr<IToolTip>) override {}

 private:
  ToolTipLog& log_;
};

class SHostWndTest : public ::testing::Test {
 protected:
  // Runs once per suite. SHostWndPaintTest inherits it and is a suite of its own, so it gets a
  // fresh environment after the previous one was deleted.
  static void SetUpTestSuite() { environment_ = new ToolkitEnvironment(); }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(environment_->IsReady()); }

  // Makes the core layout's window at 100, 100 and waits until it is shown and painted.
  SHostWnd& ShowCore() {
    host_ = std::make_unique<SHostWnd>("LAYOUT:xml_core");
    // EXPECT and not ASSERT, because the ASSERT macros return without a value and this method has
    // to return a reference.
    EXPECT_NE(host_->Create(0, 0, 0, 100, 100, 0, 0), 0u);
    host_->ShowWindow(os::SW_SHOW);
    EXPECT_TRUE(environment_->PumpUntil([&] { return host_->IsWindowVisible(); }));
    host_->UpdateNow();
    return *host_;
  }

  // Moves the X pointer to a point of a window of the host.
  void PointAt(const SWindow& window, const std::string& action = "") {
    // A child's rectangle is relative to the host, so the host's screen position is added to the
    // child's centre. With the host's left edge at 100 and a child from 20 to 60, x becomes 140.
    // The action goes into the same xdotool command, after the move, so a click lands at the new
    // place.
    const os::RECT screen = host_->GetWindowRect();
    const os::RECT& rect = window.GetWindowRect();
    const int x = screen.left + (rect.left + rect.right) / 2;
    const int y = screen.top + (rect.top + rect.bottom) / 2;
    ASSERT_EQ(ToolkitEnvironment::Run("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " " +
                                      action),
              0);
  }

  bool HasPixel(const SWindow& window, Color wanted) {
    // Brings the canvas up to date first, so a caller can change an attribute and look for its
    // colour at once. The match allows a difference below 8 per channel and ignores alpha; an
    // empty rectangle gives false.
    host_->UpdateNow();
    const os::RECT& rect = window.GetWindowRect();
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        const Color pixel = ToolkitEnvironment::PixelAt(host_->Canvas(), x, y);
        if (std::abs(pixel.r - wanted.r) < 8 && std::abs(pixel.g - wanted.g) < 8 && std::abs(pixel.b - wanted.b) < 8) {
          return true;
        }
      }
    }
    return false;
  }

  static ToolkitEnvironment* environment_;
  std::unique_ptr<SHostWnd> host_;
};

ToolkitEnvironment* SHostWndTest::environment_ = nullptr;

TEST_F(SHostWndTest, HiddenWindowsTakeNoSpaceAndTheHostFitsItsContent) {
  SHostWnd& host = ShowCore();
  SWindow* a = host.FindChildByName("btn_a");
  SWindow* hidden = host.FindChildByName("hidden");
  SWindow* b = host.FindChildByName("btn_b");
  ASSERT_TRUE(a && hidden && b);
  EXPECT_EQ(b->GetWindowRect().left, a->GetWindowRect().right + 6);
  const int width = host.GetClientSize().cx;

  hidden->SetVisible(true);
  host.UpdateNow();
  EXPECT_EQ(hidden->GetWindowRect().left, a->GetWindowRect().right + 6);
  EXPECT_EQ(b->GetWindowRect().left, hidden->GetWindowRect().right + 6);
  // The host grows by the shown window's own width, 40, and one more gap of 6.
  EXPECT_EQ(host.GetClientSize().cx, width + 46);
  // The client size is compared at once, but the window's rectangle is waited for, since a resize
  // has to go through the X server.
  EXPECT_TRUE(environment_->PumpUntil([&] { return host.GetWindowRect().Width() == width + 46; }));

  hidden->SetVisible(false);
  host.UpdateNow();
  EXPECT_EQ(b->GetWindowRect().left, a->GetWindowRect().right + 6);
}

TEST_F(SHostWndTest, ClicksReachSubscribersFirstThenTheEventMapByName) {
  SHostWnd& host = ShowCore();
  std::vector<std::string> calls;
  host.MapCommand("btn_a", [&] { calls.push_back("map a"); });
  host.MapCommand("btn_b", [&] { calls.push_back("map b"); });
  SWindow* b = host.FindChildByName("btn_b");
  b->SubscribeEvent(kEventCommand, [&](EventArgs&) {
    calls.push_back("subscriber b");
    return true;  // handled: the map does not see it
  });

  PointAt(*host.FindChildByName("btn_a"), "click 1");
  // xdotool returns without waiting for the application, so the click is handled while pumping.
  // Waiting here also settles the first entry before the second click is sent.
  ASSERT_TRUE(environment_->PumpUntil([&] { return calls.size() == 1; }));
  PointAt(*b, "click 1");
  ASSERT_TRUE(environment_->PumpUntil([&] { return calls.size() == 2; }));
  EXPECT_EQ(calls, (std::vector<std::string>{"map a", "subscriber b"}));

  // Pressed on one window and released over another: no click.
  PointAt(*host.FindChildByName("btn_a"), "mousedown 1");
  PointAt(*b, "mouseup 1");
  // A complete click gives the wait something to end on. Had the broken press counted as a click
  // on btn_a, "map a" would have come in as the third entry and the last check would fail.
  PointAt(*b, "click 1");
  ASSERT_TRUE(environment_->PumpUntil([&] { return calls.size() == 3; }));
  EXPECT_EQ(calls.back(), "subscriber b");
}

TEST_F(SHostWndTest, TextClassesAndAttributesApplyAtRunTime) {
  SHostWnd& host = ShowCore();
  SWindow* label = host.FindChildByName("label");
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(HasPixel(*label, kOpenText));
  EXPECT_FALSE(HasPixel(*label, kClosedText));

  EXPECT_TRUE(label->SetAttribute("class", "time_font_15"));
  EXPECT_TRUE(HasPixel(*label, kClosedText));
  EXPECT_FALSE(HasPixel(*label, kOpenText));

  // An unknown class, an unknown attribute and a value just past the largest alpha, 255, are each
  // refused with false.
  EXPECT_FALSE(label->SetAttribute("class", "no_such_class"));
  EXPECT_FALSE(label->SetAttribute("no_such_attribute", "1"));
  EXPECT_FALSE(label->SetAttribute("alpha", "256"));

  SWindow* root = host.GetRoot();
  EXPECT_TRUE(root->SetAttribute(L"alpha", L"25"));
  host.UpdateNow();
  const Color corner = ToolkitEnvironment::PixelAt(host.Canvas(), 1, 1);
  EXPECT_NEAR(corner.a, 25, 1);
  // Red stays near 0x20, which is 32, although alpha is 25: the colour read back is not multiplied
  // by alpha, or it would be about 3.
  EXPECT_NEAR(corner.r, 0x20, 4);
}

TEST_F(SHostWndTest, HoveringAWindowWithATipUpdatesTheToolTip) {
  ToolTipLog log;
  // Installed before the window is made, so the factory is in place when the host needs a tooltip.
  environment_->App().SetToolTipFactory(std::make_unique<RecordingToolTipFactory>(log));
  SHostWnd& host = ShowCore();
  PointAt(*host.FindChildByName("btn_a"));
  ASSERT_TRUE(environment_->PumpUntil([&] { return !log.tips.empty(); }));
  EXPECT_EQ(log.tips.front(), L"按钮A");
  // Clears may already have happened on the way to btn_a, so the test looks for an increase and
  // not for a fixed count.
  const int clears = log.clears;
  PointAt(*host.FindChildByName("btn_b"));
  EXPECT_TRUE(environment_->PumpUntil([&] { return log.clears > clears; }));
  // The log is a local, while host_ would live until the fixture is destroyed. Dropping the window
  // here ends its use of the tooltip before the log goes, and then the shared application gets its
  // factory setting cleared.
  host_.reset();
  environment_->App().SetToolTipFactory(nullptr);
}

class TickingDialog : public SHostDialog {
 public:
  TickingDialog() : SHostDialog("LAYOUT:xml_core") {}
  int ticks = 0;
  int posted = 0;

 protected:
  // The tick counter goes up for WM_TIMER alone, because the message test comes first in the
  // condition. Ticks 1 and 2 are counted but still return false as unhandled; tick 3 ends the
  // dialog.
  bool ProcessWindowMessage(os::UINT message, os::WPARAM, os::LPARAM, os::LRESULT& result) override {
    if (message == os::WM_INITDIALOG) {
      SetTimer(1, 5);
      os::PostMessage(Handle(), os::WM_USER, 0, 0);
    } else if (message == os::WM_USER) {
      ++posted;
    } else if (message == os::WM_TIMER && ++ticks == 3) {
      EndDialog(os::IDOK);
    } else {
      return false;
    }
    result = 0;
    return true;
  }
};

TEST_F(SHostWndTest, AModalDialogKeepsTimersAndPostedMessagesRunning) {
  TickingDialog dialog;
  // Blocks in the dialog's own loop until the third tick calls EndDialog, whose value comes back
  // here. A count of exactly 3 also shows that no further tick was handled after that.
  EXPECT_EQ(dialog.DoModal(0), os::IDOK);
  EXPECT_EQ(dialog.ticks, 3);
  EXPECT_EQ(dialog.posted, 1);
  EXPECT_FALSE(os::IsWindow(dialog.Handle()));
}

TEST_F(SHostWndTest, NamedIdsGiveControlsTheirIds) {
  // Both ids lie above 65535, so the checks would fail if ids were cut to 16 bits: 65570 would
  // turn into 34. The map is set before the window is made and emptied at the end, as later tests
  // share the application.
  environment_->App().SetNamedIds({{"btn_b", 65570}, {"label", 65575}});
  SHostWnd& host = ShowCore();
  EXPECT_EQ(host.GetRoot()->FindChildByID(65570), host.FindChildByName("btn_b"));
  EXPECT_EQ(host.FindChildByName("label")->GetID(), 65575);
  EXPECT_EQ(host.FindChildByName("wnd"), host.GetRoot());
  environment_->App().SetNamedIds({});
}

TEST_F(SHostWndTest, TheWindowOffersItsIconInTwoSizes) {
  SHostWnd& host = ShowCore();
  // A connection separate from the toolkit's, so the property is read as another client would see
  // it.
  Display* probe = XOpenDisplay(environment_->Display().c_str());
  ASSERT_NE(probe, nullptr);
  Atom type = 0;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  ASSERT_EQ(XGetWindowProperty(probe, host.Handle(), XInternAtom(probe, "_NET_WM_ICON", False), 0, 1 << 16, False,
                               XA_CARDINAL, &type, &format, &count, &after, &data),
            Success);
  // Xlib hands out 32-bit property items as an array of long, whatever the size of long is.
  const auto* values = reinterpret_cast<const long*>(data);
  // Each image is a width, a height and then its pixels row by row: 2 + 256 + 2 + 1024 = 1284
  // values. The second image therefore starts at index 258.
  ASSERT_EQ(count, 2u + 16 * 16 + 2 + 32 * 32);
  EXPECT_EQ(values[0], 16);
  EXPECT_EQ(values[2 + 16 * 16], 32);
  // The centre of the logo is opaque and dark, as drawn.
  const auto centre = static_cast<std::uint32_t>(values[2 + 16 * 16 + 2 + 16 * 32 + 16]);
  // Pixels are ARGB, with alpha in the top byte and blue in the lowest. The index used is 260 + 16
  // * 32 + 16 = 788, row 16 and column 16 of the larger image.
  EXPECT_EQ(centre >> 24, 0xFFu);
  EXPECT_LT(centre & 0xFF, 0x40u);
  XFree(data);
  XCloseDisplay(probe);
}

// Two count-downs far apart on an opaque window, shown and on the screen.
class SHostWndPaintTest : public SHostWndTest {
 protected:
  // Must equal the root's background in the XML below, since PixelIs compares exactly. The marker
  // differs from both this colour and the white text.
  static constexpr std::uint32_t kBackground = 0x102030;
  static constexpr std::uint32_t kMarker = 0xFF00FF;

  void SetUp() override {
    SHostWndTest::SetUp();
    host_ = std::make_unique<SHostWnd>("LAYOUT:two_countdowns");
    pugi::xml_document document;
    document.load_string(
        "<soui name=\"two_countdowns\" width=\"300\" height=\"60\">"
        "<root name=\"wnd\" background=\"#102030\">"
        "<text name=\"left\" x=\"10\" y=\"10\" width=\"80\" height=\"30\" color=\"#FFFFFF\">00:00:01</text>"
        "<text name=\"right\" x=\"200\" y=\"10\" width=\"80\" height=\"30\" color=\"#FFFFFF\">00:00:02</text>"
        "</root></soui>");
    // The layout comes from the XML above and has to be in place before Create.
    ASSERT_TRUE(host_->InitFromXml(document.document_element()));
    ASSERT_NE(host_->Create(0, 0, 0, 100, 100, 0, 0), 0u);
    host_->ShowWindow(os::SW_SHOW);
    // Being visible does not yet mean being painted, so this also waits for the background to
    // appear in the window itself.
    ASSERT_TRUE(environment_->PumpUntil([&] { return host_->IsWindowVisible() && PixelIs(2, 2, kBackground); }));
  }

  // Handles every exposure the server has reported so far (the window
  // manager's, after mapping), so none puts the picture back over a marker.
  void Settle() {
    _XDisplay* connection = environment_->App().Display().Connection();
    // The round trip makes sure that events the server sent before it are in the client's queue;
    // False keeps them there to be handled.
    XSync(connection, False);
    environment_->App().Display().Flush();  // drains what the round trip queued
    ASSERT_TRUE(environment_->PumpUntil([&] { return XEventsQueued(connection, QueuedAlready) == 0; }));
    bool isHandled = false;
    // The posted task marks the end of the work queued so far. It writes to a local by reference,
    // so the wait for it must come before this method returns.
    ASSERT_TRUE(os::PostTask(host_->Handle(), [&] { isHandled = true; }));
    ASSERT_TRUE(environment_->PumpUntil([&] { return isHandled; }));
  }

  bool PixelIs(int x, int y, std::uint32_t color) const {
    // Reads the window, not the canvas, so it tells what was really put on the screen.
    return testing_support::ReadWindowPixel(host_->Handle(), x, y) == color;
  }

  // Whether the window shows what its picture holds where `name` draws its
  // text: at the text's first white pixel, and in a corner of the background.
  bool ShowsPictureOf(const char* name) const {
    // A released canvas has no pixels to compare with, and a dirty one is ahead of the window.
    if (host_->Canvas().IsReleased() || host_->Canvas().IsDirty() || !PixelIs(2, 2, kBackground)) {
      return false;
    }
    const os::RECT& rect = host_->FindChildByName(name)->GetWindowRect();
    for (int y = rect.top; y < rect.bottom; ++y) {
      for (int x = rect.left; x < rect.right; ++x) {
        // The first pure white pixel decides the result. If the text has none, the method returns
        // false, so a missing text does not pass.
        if (ToolkitEnvironment::PixelAt(host_->Canvas(), x, y) == Color{255, 255, 255, 255}) {
          return PixelIs(x, y, 0xFFFFFF);
        }
      }
    }
    return false;
  }

  // Paints the marker straight onto the window, past the toolkit.
  void MarkWholeWindow() const {
    Display* probe = XOpenDisplay(environment_->Display().c_str());
    ASSERT_NE(probe, nullptr);
    const auto window = static_cast<::Window>(host_->Handle());
    GC gc = XCreateGC(probe, window, 0, nullptr);
    XSetForeground(probe, gc, kMarker);
    XFillRectangle(probe, window, gc, 0, 0, 300, 60);
    XFreeGC(probe, gc);
    // Waits until the server has done the fill. The toolkit draws over another connection, and
    // without this its repaint could come before the marker.
    XSync(probe, False);
    XCloseDisplay(probe);
  }
};

// What a turn's text changes repaint and put on the window: each changed
// text's area, and nothing beside or between them.
TEST_F(SHostWndPaintTest, ChangedTextsAloneArePaintedAndPutOnTheWindow) {
  struct Case {
    std::vector<const char*> changed;
    std::vector<os::POINT> repainted;
    // Points that must still show the marker after the repaint.
    std::vector<os::POINT> kept;
  };
  // The left text covers x 10 to 90 and the right one x 200 to 280, both y 10 to 40. The point 95,
  // 25 is just beside the left text, and 150, 25 lies between the two, so repainting one rectangle
  // around both would fail the second case.
  const Case cases[] = {
      {{"left"}, {{12, 12}}, {{95, 25}, {150, 25}, {202, 12}, {150, 50}}},
      {{"left", "right"}, {{12, 12}, {202, 12}}, {{95, 25}, {150, 25}, {285, 25}, {150, 50}}},
  };
  std::wstring text = L"00:00:10";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.changed.size());
    Settle();
    MarkWholeWindow();
    // Raises the last digit, giving 00:00:11 and then 00:00:12, so every case sets a text the
    // window does not have yet.
    text[7] = static_cast<wchar_t>(text[7] + 1);
    for (const char* name : c.changed) {
      host_->FindChildByName(name)->SetWindowText(text);
    }
    ASSERT_TRUE(environment_->PumpUntil([&] {
      return !host_->Canvas().IsDirty() &&
             std::all_of(c.repainted.begin(), c.repainted.end(), [&](os::POINT p) { return PixelIs(p.x, p.y, kBackground); });
    }));
    // Checked after the repaint has reached the window; before that the marker would be there in
    // any case.
    for (const os::POINT point : c.kept) {
      EXPECT_TRUE(PixelIs(point.x, point.y, kMarker)) << point.x << "," << point.y;
    }
  }
}

TEST_F(SHostWndPaintTest, AGrownWindowIsPaintedWhole) {
  ASSERT_TRUE(host_->SetWindowSize({420, 90}));
  // The first point lies outside the old 300 x 60 area and the second inside it, so both the new
  // and the old part must be painted.
  EXPECT_TRUE(environment_->PumpUntil([&] { return PixelIs(410, 80, kBackground) && PixelIs(2, 2, kBackground); }));
}

TEST_F(SHostWndPaintTest, AHiddenWindowHoldsNoPictureAndPaintsItAfreshWhenShownAgain) {
  Settle();
  host_->ShowWindow(os::SW_HIDE);
  ASSERT_TRUE(environment_->PumpUntil([&] { return !host_->IsWindowVisible() && host_->Canvas().IsReleased(); }));
  // Giving up the picture must also detach its shared memory.
  EXPECT_EQ(testing_support::AttachedSharedSegments(), 0);
  // A change while hidden is painted when the window shows, not before.
  host_->FindChildByName("left")->SetWindowText(L"88:88:88");
  // Lets work caused by the text change run, so the next check would notice a picture made while
  // hidden.
  Settle();
  EXPECT_TRUE(host_->Canvas().IsReleased());

  host_->ShowWindow(os::SW_SHOW);
  EXPECT_TRUE(environment_->PumpUntil([&] { return host_->IsWindowVisible() && ShowsPictureOf("left"); }));
}

// A translucent window under others is not told covered (the server keeps
// its pixels in a pixmap of its own): a window that stands still gives its
// picture back all the same.
TEST_F(SHostWndPaintTest, AWindowThatStandsStillGivesBackItsPictureAndPaintsAfreshForAChange) {
  Settle();
  // Release depends on the window standing still for a while, hence a longer limit than the other
  // waits use.
  ASSERT_TRUE(environment_->PumpUntil([&] { return host_->Canvas().IsReleased(); }, std::chrono::seconds{15}));
  EXPECT_EQ(testing_support::AttachedSharedSegments(), 0);
  // The window keeps its pixels on the screen although the canvas has been given back.
  EXPECT_TRUE(PixelIs(2, 2, kBackground));

  host_->FindChildByName("right")->SetWindowText(L"88:88:88");
  // Just the right text changed, but the left one is checked too: with the old picture gone, the
  // new one has to be painted whole.
  EXPECT_TRUE(environment_->PumpUntil([&] { return ShowsPictureOf("right") && ShowsPictureOf("left"); }));
}

TEST_F(SHostWndTest, AMissingLayoutMakesNoWindow) {
  SHostWnd host("LAYOUT:no_such_layout");
  // A layout that cannot be found shows up as a zero handle from Create, and no root window is
  // left behind.
  EXPECT_EQ(host.Create(0, 0, 0, 0, 0, 0, 0), 0u);
  EXPECT_EQ(host.GetRoot(), nullptr);
}

}  // namespace
}  // namespace toolkit
