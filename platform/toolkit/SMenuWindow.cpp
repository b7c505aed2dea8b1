#include "SMenuWindow.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

#include "DesktopWindows.h"
#include "EventArgs.h"
#include "SApplication.h"
#include "ToolkitLog.h"
#include "X11Display.h"

// Last: Xlib's macros (None, Bool, Status...) must not reach the headers above.
#include <X11/Xlib.h>

namespace toolkit {

namespace {

constexpr std::uint32_t kExStyle = os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW | os::WS_EX_NOACTIVATE;
constexpr unsigned int kHeldPointerEvents = ButtonPressMask | ButtonReleaseMask | PointerMotionMask;

// Takes the pointer and the keyboard for `hwnd`. Without owner events every
// pointer event comes to it in its own coordinates, also over our other
// windows, which os::X11Display::SetCapture would let have theirs. The
// keyboard is best effort: only Escape needs it. False when the pointer
// cannot be taken (another client holds it).
bool HoldInput(os::X11Display& display, os::HWND hwnd) {
  Display* connection = display.Connection();
  const auto window = static_cast<Window>(hwnd);
  const bool isHeld = XGrabPointer(connection, window, False, kHeldPointerEvents, GrabModeAsync, GrabModeAsync, None,
                                   None, CurrentTime) == GrabSuccess;
  if (isHeld) {
    XGrabKeyboard(connection, window, False, GrabModeAsync, GrabModeAsync, CurrentTime);
  }
  display.Flush();
  return isHeld;
}

void LetInputGo(os::X11Display& display) {
  XUngrabKeyboard(display.Connection(), CurrentTime);
  XUngrabPointer(display.Connection(), CurrentTime);
  display.Flush();
}

// The work area of the monitor `hwnd` is on; empty when unknown.
os::RECT WorkAreaOf(os::HWND hwnd) {
  const std::unique_ptr<os::DesktopWindows> desktop = os::DesktopWindows::Open();
  os::RECT area;
  return desktop && desktop->GetWorkArea(hwnd, area) ? area : os::RECT{};
}

// Where a window of `size` wanted at `point` goes to stay inside `area`;
// the left and top edges win when it is larger.
os::POINT PlaceInside(const os::RECT& area, os::POINT point, os::SIZE size) {
  if (area.IsEmpty()) {
    return point;
  }
  return {std::max(area.left, std::min(point.x, area.right - size.cx)),
          std::max(area.top, std::min(point.y, area.bottom - size.cy))};
}

}  // namespace

SMenuWindow::SMenuWindow(std::string reference, const pugi::xml_node& layout, std::vector<int> openerIds)
    : SHostWnd(reference), reference_(std::move(reference)), openerIds_(std::move(openerIds)) {
  InitFromXml(layout);
}

SMenuWindow::~SMenuWindow() { ReleaseInput(); }

bool SMenuWindow::Popup(os::POINT point) {
  if (!CreateAt(point)) {
    return false;
  }
  ShowAt(PlaceInside(WorkAreaOf(Handle()), point, GetClientSize()));
  return true;
}

bool SMenuWindow::PopupBeside(const os::RECT& menu, const os::RECT& opener) {
  if (!CreateAt({menu.right, opener.top})) {
    return false;
  }
  parentMenu_ = menu;
  opener_ = opener;
  const os::SIZE size = GetClientSize();
  const os::RECT area = WorkAreaOf(Handle());
  const bool fitsRight = area.IsEmpty() || menu.right + size.cx <= area.right;
  ShowAt(PlaceInside(area, {fitsRight ? menu.right : menu.left - size.cx, opener.top}, size));
  return true;
}

bool SMenuWindow::CreateAt(os::POINT point) {
  if (Create(0, os::WS_POPUP, kExStyle, point.x, point.y, 0, 0) == 0) {
    return false;
  }
  // A round trip, so the desktop's own connection finds the new window.
  GetWindowRect();
  return true;
}

void SMenuWindow::ShowAt(os::POINT point) {
  SetWindowPos(point.x, point.y);
  ShowWindow(os::SW_SHOWNOACTIVATE);
}

os::RECT SMenuWindow::ItemRect(int id) const {
  const SWindow* item = GetRoot() != nullptr ? GetRoot()->FindChildByID(id) : nullptr;
  if (item == nullptr) {
    return {};
  }
  const os::RECT window = GetWindowRect();
  return GetScale().ToScreen(item->GetWindowRect()).Offset(window.left, window.top);
}

void SMenuWindow::ResumeAfterSubmenu() {
  wantedSubmenu_ = 0;
  if (!isDone_) {
    HoldInputNow();
  }
}

void SMenuWindow::HandleEvent(EventArgs& event) {
  const int id = event.sender != nullptr ? event.sender->GetID() : 0;
  if (event.id == kEventCommand && id != 0) {
    event.handled = true;
    if (IsOpener(id)) {
      wantedSubmenu_ = id;
    } else {
      Finish(id);
    }
    return;
  }
  SHostWnd::HandleEvent(event);
}

bool SMenuWindow::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT&) {
  switch (message) {
    case os::WM_SHOWWINDOW:
      if (wParam != 0) {
        OnShown();
      }
      return false;
    case os::WM_MOUSEMOVE:
      OnMouseMove(lParam);
      return false;
    case os::WM_LBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
      return OnButtonDown(lParam);
    case os::WM_LBUTTONUP:
    case os::WM_MBUTTONUP:
    case os::WM_RBUTTONUP:
      return OnButtonUp();
    case os::WM_KEYDOWN:
      if (wParam != os::VK_ESCAPE) {
        return false;
      }
      OnEscape();
      return true;
    case os::WM_DESTROY:
      Finish(0);
      return false;
    default:
      return false;
  }
}

void SMenuWindow::OnShown() {
  if (isHoldingInput_ || isDone_) {
    return;
  }
  HoldInputNow();
}

void SMenuWindow::HoldInputNow() {
  isHoldingInput_ = HoldInput(SApplication::Instance()->Display(), Handle());
  if (!isHoldingInput_) {
    ToolkitLog("toolkit", "SMenuWindow::HoldInputNow", "another client holds the pointer; closing " + reference_);
    Finish(0);
  }
}

// Pointing at an item that opens a submenu asks for it once, until the
// pointer has left that item.
void SMenuWindow::OnMouseMove(os::LPARAM lParam) {
  if (IsOnParentMenu(ToRoot(lParam))) {
    ReturnToParentMenu();
    return;
  }
  const SWindow* pointed =
      GetRoot() != nullptr ? GetRoot()->HitTest({os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)}) : nullptr;
  const int id = pointed != nullptr && IsOpener(pointed->GetID()) ? pointed->GetID() : 0;
  if (id != 0 && id != pointedOpener_) {
    wantedSubmenu_ = id;
  }
  pointedOpener_ = id;
}

bool SMenuWindow::OnButtonDown(os::LPARAM lParam) {
  const os::POINT point{os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)};
  if (GetRoot() != nullptr && GetRoot()->GetWindowRect().Contains(point)) {
    return false;
  }
  if (parentMenu_.Contains(ToRoot(lParam))) {
    ReturnToParentMenu();
    return true;
  }
  isClickOutside_ = true;
  return true;
}

void SMenuWindow::OnEscape() {
  if (parentMenu_.IsEmpty()) {
    Finish(0);
  } else {
    ReturnToParentMenu();
  }
}

bool SMenuWindow::IsOpener(int id) const {
  return std::find(openerIds_.begin(), openerIds_.end(), id) != openerIds_.end();
}

os::POINT SMenuWindow::ToRoot(os::LPARAM lParam) const {
  const os::RECT window = GetWindowRect();
  const ScreenScale scale = GetScale();
  return {window.left + scale.ToScreen(os::GET_X_LPARAM(lParam)), window.top + scale.ToScreen(os::GET_Y_LPARAM(lParam))};
}

bool SMenuWindow::IsOnParentMenu(os::POINT rootPoint) const {
  return parentMenu_.Contains(rootPoint) && !opener_.Contains(rootPoint) && !GetWindowRect().Contains(rootPoint);
}

void SMenuWindow::ReturnToParentMenu() {
  hasReturned_ = true;
  Finish(0);
}

bool SMenuWindow::OnButtonUp() {
  // Held until the release, so no part of the click reaches another window.
  if (!isClickOutside_) {
    return false;
  }
  Finish(0);
  return true;
}

void SMenuWindow::Finish(int chosenId) {
  if (isDone_) {
    return;
  }
  isDone_ = true;
  chosenId_ = chosenId;
  ReleaseInput();
}

void SMenuWindow::ReleaseInput() {
  if (isHoldingInput_) {
    isHoldingInput_ = false;
    LetInputGo(SApplication::Instance()->Display());
  }
}

}  // namespace toolkit
