/*
 * Sends raw window messages to a real host window and checks which child receives them, through a
 * journal the two probe children share. Each window test gets a fresh host built from inline XML,
 * on one toolkit environment kept for the suite; it sends messages to the host's handle and then
 * looks for the "name:code" entries the probes wrote. A probe's handles flag decides whether the
 * toolkit's own behaviour, such as a click or a capture, follows. The journal is static and
 * outlives the hosts, so SetUp clears it first. The last test uses an attribute table alone,
 * without a window.
 */
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <algorithm>
#include <string>
#include <vector>

#include "SHostWnd.h"
#include "TestSurface.h"
#include "ToolkitEnvironment.h"
#include "WaitFor.h"
#include "WindowApi.h"
#include "WindowPixels.h"

namespace toolkit {
namespace {

using testing_support::ToolkitEnvironment;

// Lies above WM_USER, so it meets no system message. ProcessSwndMessage answers it before it looks
// at handles.
constexpr os::UINT kEcho = os::WM_USER + 7;

// A window that writes what reaches it into one journal ("left:create",
// "right:0x201") and handles raw messages while `handles` is set.
class ProbeWindow : public SWindow {
 public:
  static constexpr std::string_view kClassName = "probe";
  // One sequence for all probes, so that the order of events across windows can be compared as
  // well as their presence.
  static std::vector<std::string> journal;

  bool handles = true;

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }
  // Writes the entry before deciding, so it appears whether or not the probe handles the message.
  // True ends the message here; false lets the toolkit's default run. Only kEcho sets result:
  // other handled messages leave the caller's value as it was.
  bool ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override {
    // "0x", up to eight hex digits and the terminator take 11 bytes, so 16 are enough for any
    // code.
    char code[16];
    std::snprintf(code, sizeof code, "0x%x", message);
    Write(code);
    if (message == kEcho) {
      result = static_cast<os::LRESULT>(wParam) + lParam;
      return true;
    }
    return handles;
  }
  void OnCreate() override { Write("create"); }
  void OnDestroy() override { Write("destroy"); }
  void OnSize(os::SIZE size) override { Write("size " + std::to_string(size.cx) + "x" + std::to_string(size.cy)); }
  void OnShowWindow(bool isShown) override { Write(isShown ? "shown" : "hidden"); }
  void OnSetFocus() override { Write("focus"); }
  void OnKillFocus() override { Write("blur"); }

  static bool Has(const std::string& entry) { return std::ranges::count(journal, entry) > 0; }
  static long Count(const std::string& entry) { return std::ranges::count(journal, entry); }

 private:
  void Write(const std::string& what) { journal.push_back(GetName() + ":" + what); }
};

std::vector<std::string> ProbeWindow::journal;

// Formats a code exactly as ProcessSwndMessage does, since Has and Count compare whole strings.
// The two formats have to change together.
std::string Hex(os::UINT message) {
  char code[16];
  std::snprintf(code, sizeof code, "0x%x", message);
  return code;
}

class RawMessagesTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The probe class is registered before any host is built, because the layout in SetUp creates
    // its children from "probe" elements.
    environment_ = new ToolkitEnvironment(GalleryResources(),
                                          [](ObjectFactory& factory) { factory.RegisterWindowClass<ProbeWindow>(); });
  }
  static void TearDownTestSuite() {
    delete environment_;
    environment_ = nullptr;
  }
  // A failed ASSERT in here keeps the test body from running, so the tests use host_, left_ and
  // right_ without checking them.
  void SetUp() override {
    ASSERT_TRUE(environment_->IsReady());
    // Cleared before the host is built and not after, so the create and size entries of this host
    // are still there for the test that checks them.
    ProbeWindow::journal.clear();
    host_ = std::make_unique<SHostWnd>("LAYOUT:probe_host");
    // left covers x 10 to 110 inside group, right covers 160 to 260 beside it, both y 10 to 110.
    // The tests' point (50, 50) therefore falls on left and (200, 50) on right; moving a box means
    // changing those points too.
    pugi::xml_document document;
    document.load_string(
        "<soui name=\"probe_host\" width=\"300\" height=\"200\">"
        "<root name=\"wnd\" background=\"#102030\">"
        "<window name=\"group\" x=\"0\" y=\"0\" width=\"150\" height=\"200\">"
        "<probe name=\"left\" x=\"10\" y=\"10\" width=\"100\" height=\"100\"/></window>"
        "<probe name=\"right\" x=\"160\" y=\"10\" width=\"100\" height=\"100\"/>"
        "</root></soui>");
    host_->InitFromXml(document.document_element());
    ASSERT_NE(host_->Create(0, 0, 0, 50, 50, 0, 0), 0u);
    host_->UpdateNow();
    left_ = host_->FindChildByName2<ProbeWindow>("left");
    right_ = host_->FindChildByName2<ProbeWindow>("right");
    ASSERT_NE(left_, nullptr);
    ASSERT_NE(right_, nullptr);
    host_->MapCommand("right", [this] { ++commands_; });
  }
  void TearDown() override { host_.reset(); }

  // The call returns once the message has been dealt with, so a test can read the journal on the
  // next line without pumping events.
  os::LRESULT Send(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    return os::SendMessage(host_->Handle(), message, wParam, lParam);
  }

  static ToolkitEnvironment* environment_;
  std::unique_ptr<SHostWnd> host_;
  ProbeWindow* left_ = nullptr;
  ProbeWindow* right_ = nullptr;
  int commands_ = 0;
};

ToolkitEnvironment* RawMessagesTest::environment_ = nullptr;

TEST_F(RawMessagesTest, PointerMessagesGoToTheWindowUnderThePointerBeforeTheDefault) {
  for (const os::UINT message : {os::WM_MOUSEMOVE, os::WM_LBUTTONDOWN, os::WM_LBUTTONUP, os::WM_RBUTTONDOWN,
                                 os::WM_RBUTTONUP, os::WM_MBUTTONDOWN, os::WM_MBUTTONUP}) {
    // MAKELPARAM puts x in the low word and y in the high word: (200, 50) becomes 0x003200C8.
    Send(message, 0, os::MAKELPARAM(200, 50));
    EXPECT_TRUE(ProbeWindow::Has("right:" + Hex(message))) << Hex(message);
  }
  EXPECT_FALSE(ProbeWindow::Has("left:" + Hex(os::WM_LBUTTONDOWN)));
  EXPECT_EQ(commands_, 0);  // handled: no click
  Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MAKELPARAM(200, 50));
  EXPECT_FALSE(right_->HasCapture());  // nor the press's capture
  Send(os::WM_LBUTTONUP, 0, os::MAKELPARAM(200, 50));

  // The press and release below repeat the pair above; the flag alone differs, so the click can be
  // put down to it.
  right_->handles = false;
  Send(os::WM_LBUTTONDOWN, os::MK_LBUTTON, os::MAKELPARAM(200, 50));
  Send(os::WM_LBUTTONUP, 0, os::MAKELPARAM(200, 50));
  EXPECT_EQ(commands_, 1);  // not handled: the toolkit's click

  // The wheel carries root coordinates.
  const os::RECT rect = host_->GetWindowRect();
  // The delta sits in the high word, 120 being one notch. Adding the host's corner turns client
  // point (50, 50) into root coordinates, which the toolkit must turn back to find left.
  Send(os::WM_MOUSEWHEEL, 120u << 16, os::MAKELPARAM(rect.left + 50, rect.top + 50));
  EXPECT_TRUE(ProbeWindow::Has("left:" + Hex(os::WM_MOUSEWHEEL)));
}

TEST_F(RawMessagesTest, TheHoverWindowHearsWhenThePointerLeavesIt) {
  // Makes left the hover window first; without this move there would be no window for the pointer
  // to leave.
  Send(os::WM_MOUSEMOVE, 0, os::MAKELPARAM(50, 50));
  Send(os::WM_MOUSEMOVE, 0, os::MAKELPARAM(200, 50));
  EXPECT_TRUE(ProbeWindow::Has("left:" + Hex(os::WM_MOUSELEAVE)));
  // A leave of the whole host carries no useful point, so it goes to the window hovered last, here
  // right.
  Send(os::WM_MOUSELEAVE, 0, 0);
  EXPECT_TRUE(ProbeWindow::Has("right:" + Hex(os::WM_MOUSELEAVE)));
}

TEST_F(RawMessagesTest, TheCaptureWindowTakesPointerAndCaptureMessages) {
  left_->SetCapture();
  EXPECT_TRUE(left_->HasCapture());
  // The point lies over right, so an entry from left can come from the capture alone.
  Send(os::WM_MOUSEMOVE, 0, os::MAKELPARAM(200, 50));
  Send(os::WM_RBUTTONDOWN, 0, os::MAKELPARAM(200, 50));
  Send(os::WM_CANCELMODE, 0, 0);
  Send(os::WM_CAPTURECHANGED, 0, 0);
  for (const os::UINT message : {os::WM_MOUSEMOVE, os::WM_RBUTTONDOWN, os::WM_CANCELMODE, os::WM_CAPTURECHANGED}) {
    EXPECT_TRUE(ProbeWindow::Has("left:" + Hex(message))) << Hex(message);
    EXPECT_FALSE(ProbeWindow::Has("right:" + Hex(message))) << Hex(message);
  }
  left_->ReleaseCapture();
  EXPECT_FALSE(left_->HasCapture());
}

TEST_F(RawMessagesTest, KeyAndInputMethodMessagesGoToTheFocusedWindow) {
  ProbeWindow::journal.clear();
  left_->SetFocus();
  right_->SetFocus();
  EXPECT_TRUE(right_->IsFocused());
  // The whole journal is compared, which also fixes the order: the old window's blur comes before
  // the new window's focus.
  EXPECT_EQ(ProbeWindow::journal, (std::vector<std::string>{"left:focus", "left:blur", "right:focus"}));
  const os::UINT messages[] = {os::WM_KEYDOWN,       os::WM_KEYUP,          os::WM_CHAR,
                               os::WM_SYSKEYDOWN,    os::WM_SYSCHAR,        os::WM_IME_SETCONTEXT,
                               os::WM_IME_STARTCOMPOSITION, os::WM_IME_COMPOSITION, os::WM_IME_ENDCOMPOSITION,
                               os::WM_SETFOCUS,      os::WM_KILLFOCUS};
  for (const os::UINT message : messages) {
    Send(message, 0, 0);
    EXPECT_TRUE(ProbeWindow::Has("right:" + Hex(message))) << Hex(message);
  }
  EXPECT_EQ(ProbeWindow::Count("left:" + Hex(os::WM_KEYDOWN)), 0);

  right_->KillFocus();
  EXPECT_EQ(ProbeWindow::journal.back(), "right:blur");
  ProbeWindow::journal.clear();
  // With no focused child, the empty journal shows that keys do not fall back to another probe.
  Send(os::WM_KEYDOWN, 'A', 0);
  EXPECT_TRUE(ProbeWindow::journal.empty());
}

TEST_F(RawMessagesTest, AWindowAnswersMessagesSentToIt) {
  EXPECT_EQ(right_->SSendMessage(kEcho, 40, 2), 42);
  right_->handles = false;
  // This code is not kEcho and the probe declines it, so the 0 is what an unhandled message
  // yields.
  EXPECT_EQ(right_->SSendMessage(os::WM_USER + 8, 1, 1), 0);
}

TEST_F(RawMessagesTest, WindowsHearOfCreationSizeVisibilityAndDestruction) {
  EXPECT_EQ(ProbeWindow::Count("left:create"), 1);
  EXPECT_TRUE(ProbeWindow::Has("left:size 100x100"));
  EXPECT_TRUE(ProbeWindow::Has("right:size 100x100"));

  host_->ShowWindow(os::SW_SHOW);
  // The shown entries come in while events are pumped, so the test waits for left's; right's must
  // be there by then.
  ASSERT_TRUE(environment_->PumpUntil([] { return ProbeWindow::Has("left:shown"); }));
  EXPECT_TRUE(ProbeWindow::Has("right:shown"));

  ProbeWindow::journal.clear();
  // Hiding group is passed down to left. right is outside group and must hear nothing, hence
  // exactly one entry.
  host_->FindChildByName("group")->SetVisible(false);
  EXPECT_EQ(ProbeWindow::journal, std::vector<std::string>{"left:hidden"});
  host_->FindChildByName("group")->SetVisible(true);
  EXPECT_EQ(ProbeWindow::journal.back(), "left:shown");

  // A window added to a live tree is created at once.
  auto late = std::make_unique<ProbeWindow>();
  // The name is set before the insertion, because Write reads it at that moment and the create
  // entry would otherwise lack "late".
  late->SetAttribute("name", "late");
  host_->GetRoot()->InsertChild(std::move(late));
  EXPECT_TRUE(ProbeWindow::Has("late:create"));

  ProbeWindow::journal.clear();
  host_->DestroyWindow();
  EXPECT_EQ(ProbeWindow::Count("left:destroy"), 1);
  EXPECT_EQ(ProbeWindow::Count("right:destroy"), 1);
  EXPECT_EQ(ProbeWindow::Count("late:destroy"), 1);
}

TEST_F(RawMessagesTest, DrawingOutsideThePaintCycleReachesTheScreenAtOnce) {
  host_->ShowWindow(os::SW_SHOW);
  const os::HWND window = host_->Handle();
  // Waits for the first paint to reach the window, so that it cannot arrive later and cover the
  // green.
  ASSERT_TRUE(environment_->PumpUntil([&] { return testing_support::ReadWindowPixel(window, 5, 5) == 0x102030u; }));

  {
    // The target ends with this block, so the checks below see the finished drawing.
    const std::unique_ptr<HostRenderTarget> target = host_->GetRenderTarget({20, 20, 60, 40});
    ASSERT_NE(target, nullptr);
    cairo_set_source_rgb(target->Context(), 0, 1, 0);
    cairo_paint(target->Context());  // clipped to the rectangle
  }
  // A dirty canvas would mean a repaint still to come, which would put the background back.
  EXPECT_FALSE(host_->Canvas().IsDirty());
  EXPECT_TRUE(testing_support::WaitFor([&] { return testing_support::ReadWindowPixel(window, 30, 30) == 0x00FF00u; }));
  // x 70 is past the rectangle's right edge at 60, so the clip must have kept the background
  // there.
  EXPECT_EQ(testing_support::ReadWindowPixel(window, 70, 30), 0x102030u);

  testing_support::TestSurface copy(100, 100);
  // Moves the copied rectangle's corner (10, 10) to (0, 0), so a host point is read 10 lower in
  // both directions.
  cairo_translate(copy.Context(), -10, -10);
  ASSERT_TRUE(host_->CopyCanvas({10, 10, 110, 110}, copy.Context()));
  EXPECT_EQ(copy.Pixel(15, 15), 0xFF00FF00u);   // host (25, 25)
  EXPECT_EQ(copy.Pixel(60, 15), 0xFF102030u);   // host (70, 25)

  // The host is 300 by 200, so this rectangle misses it entirely and there is nothing to draw on.
  EXPECT_EQ(host_->GetRenderTarget({400, 400, 500, 500}), nullptr);
}

TEST(AttributeTableTest, AttributesCanBeReadBackAndMatchedInAnyCase) {
  AttributeTable table;
  std::string value = "a";
  table.Add("Exact", [&](std::string_view v) {
    value = std::string(v);
    return true;
  });
  table.Add(
      "Caseless", [&](std::string_view v) { value = std::string(v); return true; }, [&] { return value; },
      AttributeTable::NameMatch::kIgnoreCase);
  // "Exact" was added without a match mode and is compared by case, so "exact" finds no entry.
  EXPECT_EQ(table.Set("exact", "x"), AttributeTable::Result::kUnknown);
  EXPECT_EQ(table.Set("CASELESS", "y"), AttributeTable::Result::kApplied);
  EXPECT_EQ(table.Get("caseLess"), "y");
  EXPECT_EQ(table.Get("Exact"), std::nullopt);  // no reader
  EXPECT_EQ(table.Get("none"), std::nullopt);
}

}  // namespace
}  // namespace toolkit
