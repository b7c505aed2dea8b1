#include "SKsTipCtrl.h"

#include <chrono>

#include <pugixml.hpp>

#include "SApplication.h"
#include "TextConversion.h"
#include "ToolkitLog.h"
#include "ValueParsers.h"

namespace controls {

namespace {

// Milliseconds of a monotonic clock, wrapping like a tick count.
std::uint32_t TickCount() {
  const auto now = std::chrono::steady_clock::now().time_since_epoch();
  return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

// Every backslash followed by "n" becomes a line break.
std::wstring WithLineBreaks(std::wstring_view text) {
  std::wstring result;
  result.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == L'\\' && i + 1 < text.size() && text[i + 1] == L'n') {
      result.push_back(L'\n');
      ++i;
    } else {
      result.push_back(text[i]);
    }
  }
  return result;
}

bool IsButtonMessage(os::UINT message) {
  switch (message) {
    case os::WM_LBUTTONDOWN:
    case os::WM_LBUTTONUP:
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP:
    case os::WM_MBUTTONDOWN:
    case os::WM_MBUTTONUP:
      return true;
    default:
      return false;
  }
}

}  // namespace

SKsTipCtrl::SKsTipCtrl(os::HWND owner, std::shared_ptr<os::DesktopWindows> desktop)
    : SHostWnd(std::string(kLayout)), owner_(owner), desktop_(std::move(desktop)) {}

bool SKsTipCtrl::PreTranslateMessage(const toolkit::ToolTipMessage& message) {
  // Seen before the host moves its hover, so leaving one tip's area for
  // another's hides the first.
  if (Handle() != 0) {
    RelayEvent(message);
  }
  return false;
}

void SKsTipCtrl::UpdateTip(const toolkit::TipId& id, const os::RECT& rect, std::wstring_view text, int scale) {
  if (id.first == id_.first && id.second == id_.second) {
    return;
  }
  id_ = id;
  rect_ = rect;
  // The tip itself draws at the application's scale, as every host does.
  ownerScale_ = toolkit::ScreenScale(scale);
  text_ = WithLineBreaks(text);
  isContentChanged_ = true;
  if (IsWindowVisible()) {
    Show();
  }
}

void SKsTipCtrl::ClearTip() {
  id_.first = 0;
  id_.second = 0;
  ShowWindow(os::SW_HIDE);
  rect_ = {};
  text_.clear();
}

void SKsTipCtrl::RelayEvent(const toolkit::ToolTipMessage& message) {
  if (message.message == os::WM_MOUSEMOVE) {
    OnPointerMove(message);
  } else if (IsButtonMessage(message.message)) {
    Hide();
  }
}

bool SKsTipCtrl::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM, os::LRESULT& result) {
  if (message != os::WM_TIMER || (wParam != kShowTimer && wParam != kHideTimer)) {
    return false;
  }
  if (wParam == kShowTimer) {
    KillTimer(kShowTimer);
    Show();
  } else {
    Hide();
  }
  result = 0;
  return true;
}

void SKsTipCtrl::OnPointerMove(const toolkit::ToolTipMessage& message) {
  if (!rect_.Contains(message.point)) {
    Hide();
    return;
  }
  if (IsWindowVisible() || text_.empty()) {
    return;
  }
  RestartDelay();
  os::POINT screen{ownerScale_.ToScreen(message.point.x), ownerScale_.ToScreen(message.point.y)};
  if (!desktop_->ClientToScreen(message.hwnd, screen)) {
    return;
  }
  position_ = {screen.x, screen.y + ownerScale_.ToScreen(kPointerOffset)};
  const os::POINT placed = Clamped(position_);
  SetWindowPos(placed.x, placed.y);
}

void SKsTipCtrl::RestartDelay() {
  // At most once per delay, so a pointer moving on inside the area does not
  // postpone the tip again and again.
  const std::uint32_t now = TickCount();
  if (now - delayStart_ > kShowDelayMs) {
    KillTimer(kShowTimer);
    SetTimer(kShowTimer, kShowDelayMs);
    delayStart_ = now;
  }
}

void SKsTipCtrl::Show() {
  if (IsWindowVisible() || text_.empty()) {
    return;
  }
  if (isContentChanged_) {
    isContentChanged_ = false;
    BuildContent();
    // Sizes the window to its new content before it is placed.
    UpdateNow();
  }
  const os::POINT placed = Clamped(position_);
  SetWindowPos(placed.x, placed.y);
  ShowWindow(os::SW_SHOWNOACTIVATE);
}

void SKsTipCtrl::Hide() {
  ShowWindow(os::SW_HIDE);
  rect_ = {};
  text_.clear();
  KillTimer(kHideTimer);
}

void SKsTipCtrl::BuildContent() {
  const std::string markup = os::WideToUtf8(text_);
  pugi::xml_document document;
  const pugi::xml_node element =
      document.load_buffer(markup.data(), markup.size()) ? document.document_element() : pugi::xml_node();
  if (element && toolkit::EqualsNoCase(element.name(), "soui")) {
    InitFromXml(element);
    return;
  }
  if (!InitFromTipLayout()) {
    return;
  }
  if (element) {
    AddMarkupChild(element);
  } else if (toolkit::SWindow* label = FindChildByName("txt_tip")) {
    label->SetWindowText(text_);
  }
}

bool SKsTipCtrl::InitFromTipLayout() {
  const toolkit::SApplication* app = toolkit::SApplication::Instance();
  const auto bytes = app != nullptr ? app->LoadResource(kLayout) : std::nullopt;
  pugi::xml_document document;
  if (!bytes || !document.load_buffer(bytes->data(), bytes->size())) {
    toolkit::ToolkitLog("controls", "SKsTipCtrl::InitFromTipLayout", "cannot load the tip layout");
    return false;
  }
  return InitFromXml(document.document_element());
}

void SKsTipCtrl::AddMarkupChild(const pugi::xml_node& element) {
  const toolkit::SApplication* app = toolkit::SApplication::Instance();
  std::unique_ptr<toolkit::SWindow> child = app->CreateWindowByName(element.name());
  if (!child) {
    toolkit::ToolkitLog("controls", "SKsTipCtrl::AddMarkupChild", std::string("unknown tag in a tip: ") + element.name());
    return;
  }
  GetRoot()->InsertChild(std::move(child))->InitFromXml(element);
}

os::POINT SKsTipCtrl::Clamped(os::POINT position) const {
  os::RECT area;
  if (!desktop_->GetWorkArea(owner_, area)) {
    return position;
  }
  const os::SIZE size = GetClientSize();
  if (position.x + size.cx > area.right) {
    position.x = area.right - size.cx;
  }
  if (position.y + size.cy > area.bottom) {
    position.y = area.bottom - size.cy;
  }
  return position;
}

}  // namespace controls
