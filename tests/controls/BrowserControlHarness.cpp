#include "BrowserControlHarness.h"

#include <pugixml.hpp>

#include "WindowApi.h"
#include "WindowPixels.h"

namespace controls::testing {

BrowserControlHarness::BrowserControlHarness(testing_support::ToolkitEnvironment& environment,
                                             const std::string& controlAttributes)
    : environment_(environment),
      desktop_(std::make_shared<ScriptedDesktopInput>()),
      browser_(std::make_shared<RecordingBrowser>()),
      host_(std::make_unique<toolkit::SHostWnd>("LAYOUT:browser_host")) {
  const std::string layout =
      "<soui name=\"browser_host\" title=\"Browser\" width=\"640\" height=\"480\">"
      "<root name=\"wnd\" background=\"#3060C0\">"
      "<CefBrowser name=\"browser\" x=\"20\" y=\"10\" width=\"600\" height=\"450\" " +
      controlAttributes + "/></root></soui>";
  pugi::xml_document document;
  document.load_string(layout.c_str());
  host_->InitFromXml(document.document_element());
  control_ = host_->FindChildByName2<SCefBrowser>("browser");
  if (control_ != nullptr) {
    control_->SetDesktopInput(desktop_);
  }
  host_->Create(0, 0, 0, 100, 100, 0, 0);
  host_->UpdateNow();
}

BrowserControlHarness::~BrowserControlHarness() { host_.reset(); }

void BrowserControlHarness::AttachBrowser() {
  const auto handler = control_->GetClientHandler();
  handler->SetDelegate(control_);
  handler->SetQueryHandler(control_);
  handler->OnAfterCreated(browser_);
}

bool BrowserControlHarness::Show() {
  host_->ShowWindow(os::SW_SHOW);
  // Shown once the host's own background is on the screen.
  return environment_.PumpUntil([&] {
    return host_->IsShown() && !host_->Canvas().IsDirty() &&
           testing_support::ReadWindowPixel(host_->Handle(), 5, 5) == kHostBackground;
  });
}

os::LRESULT BrowserControlHarness::SendToHost(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  return os::SendMessage(host_->Handle(), message, wParam, lParam);
}

void BrowserControlHarness::SendMouse(os::UINT message, os::POINT controlPoint, os::WPARAM keys) {
  // The desktop layer reports the window's own (screen) pixels.
  const toolkit::ScreenScale scale = host_->GetScale();
  SendToHost(message, keys,
             os::MAKELPARAM(scale.ToScreen(controlPoint.x + kControlTopLeft.x),
                            scale.ToScreen(controlPoint.y + kControlTopLeft.y)));
}

void BrowserControlHarness::SendWheel(os::POINT controlPoint, int delta, os::WPARAM keys) {
  const os::RECT hostRect = host_->GetWindowRect();
  const auto wParam = static_cast<os::WPARAM>((static_cast<std::uint32_t>(static_cast<std::uint16_t>(delta)) << 16) |
                                              static_cast<std::uint32_t>(keys));
  const toolkit::ScreenScale scale = host_->GetScale();
  SendToHost(os::WM_MOUSEWHEEL, wParam,
             os::MAKELPARAM(hostRect.left + scale.ToScreen(kControlTopLeft.x + controlPoint.x),
                            hostRect.top + scale.ToScreen(kControlTopLeft.y + controlPoint.y)));
}

NotifyRecorder::NotifyRecorder() {
  hwnd_ = os::CreateMessageWindow([this](os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
    if (message != UM_BROWSER_NOTIFY) {
      return os::LRESULT{0};
    }
    const auto* record = reinterpret_cast<const BrowserNotifyRecord*>(wParam);
    const auto* detail = reinterpret_cast<const BrowserNotifyDetail*>(lParam);
    std::lock_guard lock(mutex_);
    notices_.push_back({record->code, record->id, detail->text, detail->value});
    return reply_;
  });
}

NotifyRecorder::~NotifyRecorder() { os::DestroyWindow(hwnd_); }

std::vector<NotifyRecorder::Notice> NotifyRecorder::Notices() const {
  std::lock_guard lock(mutex_);
  return notices_;
}

}  // namespace controls::testing
