#include "SKsToolTipFactory.h"

#include "SKsTipCtrl.h"
#include "ToolkitLog.h"

namespace controls {

namespace {

// A pop-up that clips its children, top-most and never activated.
constexpr std::uint32_t kTipStyle = 0x82010000;
constexpr std::uint32_t kTipExStyle = os::WS_EX_NOACTIVATE | os::WS_EX_TOPMOST;

}  // namespace

std::unique_ptr<toolkit::IToolTip> SKsToolTipFactory::CreateToolTip(os::HWND owner) {
  if (isCreatingTip_) {
    return nullptr;
  }
  if (!desktop_) {
    desktop_ = os::DesktopWindows::Open();
    if (!desktop_) {
      toolkit::ToolkitLog("controls", "SKsToolTipFactory::CreateToolTip", "no display for tooltips");
      return nullptr;
    }
  }
  auto tip = std::make_unique<SKsTipCtrl>(owner, desktop_);
  isCreatingTip_ = true;
  const os::HWND hwnd = tip->Create(0, kTipStyle, kTipExStyle, 0, 0, 0, 0);
  isCreatingTip_ = false;
  return hwnd != 0 ? std::move(tip) : nullptr;
}

void SKsToolTipFactory::DestroyToolTip(std::unique_ptr<toolkit::IToolTip> toolTip) {
  // The tip's host window goes with it.
  toolTip.reset();
}

}  // namespace controls
