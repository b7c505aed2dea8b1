#include "SHostWnd.h"

#include <algorithm>

#include "DesktopWindows.h"
#include "SApplication.h"
#include "ToolkitLog.h"
#include "ValueParsers.h"
#include "WindowApi.h"

namespace toolkit {

namespace {

// Asks the host to paint what is dirty; posted once per turn.
constexpr os::UINT kRepaintMessage = 0x7FF0;
// Timers of windows in the tree count from here; the program's own are below.
constexpr std::uintptr_t kFirstWindowTimer = 1u << 20;
// The host's own: tells a picture that has not been painted for a while.
constexpr std::uintptr_t kPictureTimer = kFirstWindowTimer;
// A picture unpainted for one to two of these is given back. A window that
// paints once a second keeps its picture; one that stands still (a dialog
// left open, a window under the game) holds none, whether or not the
// server can tell that it is covered: it cannot for translucent windows,
// which it redirects to pixmaps of its own.
constexpr unsigned int kPictureIdleMs = 5000;
// Dots per inch at 100 %, as WM_DPICHANGED counts.
constexpr int kDefaultDpi = 96;

bool IsMouseMessage(os::UINT message) {
  return (message >= os::WM_MOUSEMOVE && message <= os::WM_MOUSEWHEEL) || message == os::WM_MOUSELEAVE;
}

os::POINT PointOf(os::LPARAM lParam) { return {os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)}; }

// Whether a mouse message carries a point in the window's own pixels (the
// wheel's is the root's).
bool HasClientPoint(os::UINT message) {
  return IsMouseMessage(message) && message != os::WM_MOUSEWHEEL && message != os::WM_MOUSELEAVE;
}

bool IsFocusMessage(os::UINT message) {
  constexpr os::UINT kLastKeyMessage = 0x0108;
  constexpr os::UINT kLastImeMessage = 0x0291;
  return (message >= os::WM_KEYDOWN && message <= kLastKeyMessage) ||
         (message >= os::WM_IME_STARTCOMPOSITION && message <= os::WM_IME_COMPOSITION) ||
         (message >= os::WM_IME_SETCONTEXT && message <= kLastImeMessage) || message == os::WM_SETFOCUS ||
         message == os::WM_KILLFOCUS;
}

// Offers `target` a raw message; whether it handled it. Pointer messages'
// results are not used.
bool Offer(SWindow* target, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  os::LRESULT result = 0;
  return target != nullptr && target->ProcessSwndMessage(message, wParam, lParam, result);
}

os::PointerShape PointerShapeOf(PointerCursor shape) {
  // The desktop layer draws the arrow and the hand; the other shapes show
  // the arrow until it draws them too.
  return shape == PointerCursor::kHand ? os::PointerShape::kHand : os::PointerShape::kArrow;
}

int SizeFrom(const Extent& extent, int given, int content) {
  if (given > 0) {
    return given;
  }
  return extent.mode == SizeMode::kFixed ? extent.pixels : content;
}

// The sizes a window's icon is offered in, small and big.
constexpr int kIconSizes[] = {16, 32};

std::vector<std::uint32_t> Unpremultiplied(std::vector<std::uint32_t> pixels) {
  for (std::uint32_t& pixel : pixels) {
    const std::uint32_t alpha = pixel >> 24;
    if (alpha == 0 || alpha == 255) {
      continue;
    }
    const auto channel = [&](int shift) { return (((pixel >> shift) & 0xFF) * 255 + alpha / 2) / alpha; };
    pixel = (alpha << 24) | (channel(16) << 16) | (channel(8) << 8) | channel(0);
  }
  return pixels;
}

}  // namespace

SHostWnd::SHostWnd(std::string layoutReference)
    : layoutReference_(std::move(layoutReference)), nextWindowTimer_(kPictureTimer + 1) {
  RegisterHostAttributes();
}

SHostWnd::~SHostWnd() {
  DestroyWindow();
  root_.reset();
}

void SHostWnd::RegisterHostAttributes() {
  const auto text = [](std::string& target) {
    return [&target](std::string_view value) {
      target = std::string(value);
      return true;
    };
  };
  const auto extent = [](Extent& target) {
    return [&target](std::string_view value) {
      const auto parsed = ParseExtent(value);
      target = parsed.value_or(target);
      return parsed.has_value();
    };
  };
  const auto flag = [](bool& target) { return [&target](std::string_view value) { return ParseBool(value, target); }; };
  hostAttributes_.Add("title", text(host_.title));
  hostAttributes_.Add("name", text(host_.name));
  hostAttributes_.Add("width", extent(host_.width));
  hostAttributes_.Add("height", extent(host_.height));
  hostAttributes_.Add("translucent", flag(host_.isTranslucent));
  hostAttributes_.Add("toolWindow", flag(host_.isToolWindow));
  hostAttributes_.Add("wheelToHover", flag(host_.isWheelToHover));
  hostAttributes_.Add("unmanaged", flag(host_.isUnmanaged));
  hostAttributes_.Add("overlay", flag(host_.isOverlay));
  hostAttributes_.Add("icon", text(host_.icon));
}

bool SHostWnd::InitFromXml(const pugi::xml_node& layout) {
  const pugi::xml_node rootNode = layout.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; });
  if (!rootNode) {
    ToolkitLog("toolkit", "SHostWnd::InitFromXml", "the layout has no root window: " + layoutReference_);
    return false;
  }
  host_ = {};
  if (root_) {
    root_->NotifyDestroy();
  }
  for (const pugi::xml_attribute& attribute : layout.attributes()) {
    if (hostAttributes_.Set(attribute.name(), attribute.value()) != AttributeTable::Result::kApplied) {
      ToolkitLog("toolkit", "SHostWnd::InitFromXml",
                 std::string("refused host attribute ") + attribute.name() + " in " + layoutReference_);
    }
  }
  hover_ = nullptr;
  capture_ = nullptr;
  focus_ = nullptr;
  root_ = std::make_unique<SWindow>();
  root_->AttachHost(this);
  root_->InitFromXml(rootNode);
  if (hwnd_ != 0) {
    root_->NotifyCreate();
  }
  RequestRelayout();
  return true;
}

os::HWND SHostWnd::Create(os::HWND owner, std::uint32_t style, std::uint32_t exStyle, int x, int y, int cx, int cy) {
  SApplication* app = SApplication::Instance();
  // A tree already built from a layout text is kept; otherwise the layout resource makes it.
  if (!root_) {
    const auto bytes = app != nullptr ? app->LoadResource(layoutReference_) : std::nullopt;
    pugi::xml_document document;
    if (!bytes || !document.load_buffer(bytes->data(), bytes->size()) || !InitFromXml(document.document_element())) {
      ToolkitLog("toolkit", "SHostWnd::Create", "cannot load the layout " + layoutReference_);
      return 0;
    }
  }
  const os::SIZE content = root_->GetDesiredSize();
  const os::SIZE size{SizeFrom(host_.width, cx, content.cx), SizeFrom(host_.height, cy, content.cy)};
  const ScreenScale scale = app->GetScale();
  const os::SIZE screenSize = scale.ToScreen(size);
  const os::WindowStyle windowStyle{
      .popup = true,
      .toolWindow = host_.isToolWindow || (exStyle & os::WS_EX_TOOLWINDOW) != 0,
      .topMost = (exStyle & os::WS_EX_TOPMOST) != 0,
      .noActivate = (exStyle & os::WS_EX_NOACTIVATE) != 0,
      .owner = owner,
      .translucent = host_.isTranslucent,
      .unmanaged = host_.isUnmanaged,
      // The program alone sizes its windows: they draw their own frames.
      .fixedSize = true,
      .overlay = host_.isOverlay,
  };
  (void)style;  // every host window draws its own frame
  window_ = os::X11Window::Create(
      app->Display(), {x, y, x + screenSize.cx, y + screenSize.cy}, windowStyle, host_.title,
      [this](os::HWND, os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
        return WindowProc(message, wParam, lParam);
      },
      app->HostClassName());
  if (!window_) {
    ToolkitLog("toolkit", "SHostWnd::Create", "cannot make the window for " + layoutReference_);
    return 0;
  }
  hwnd_ = window_->Handle();
  canvas_.Resize(size, scale);
  scaleSubscription_ = app->SubscribeScaleChange([this] { OnScaleChanged(); });
  SetIcons();
  // Translucent windows are cut to what they draw: before the
  // first paint, to nothing.
  window_->UpdateShape(canvas_.Pixels(), canvas_.Stride(), screenSize, os::RECT{});
  root_->NotifyCreate();
  // Every host has its tooltip: the factory makes none for the tips themselves.
  if (IToolTipFactory* factory = app->GetToolTipFactory()) {
    toolTip_ = factory->CreateToolTip(hwnd_);
  }
  SchedulePaint();
  return hwnd_;
}

SWindow* SHostWnd::FindChildByName(std::string_view name) const {
  if (!root_) {
    return nullptr;
  }
  return root_->GetName() == name ? root_.get() : root_->FindChildByName(name);
}

bool SHostWnd::ShowWindow(int command) { return hwnd_ != 0 && os::ShowWindow(hwnd_, command); }

void SHostWnd::SetTitle(std::string_view title) {
  host_.title = std::string(title);
  if (window_) {
    window_->SetTitle(title);
  }
}

ScreenScale SHostWnd::GetScale() const { return canvas_.Scale(); }

bool SHostWnd::IsWindowVisible() const { return hwnd_ != 0 && os::IsWindowVisible(hwnd_); }

void SHostWnd::DestroyWindow() {
  if (window_) {
    // The X11 window sends WM_DESTROY while it goes.
    std::unique_ptr<os::X11Window> window = std::move(window_);
    window.reset();
  }
}

bool SHostWnd::SetWindowPos(int x, int y) {
  const os::SIZE size = canvas_.ScreenSize();
  return SetWindowRect({x, y, x + size.cx, y + size.cy});
}

bool SHostWnd::SetWindowRect(const os::RECT& rect) {
  if (!window_) {
    return false;
  }
  window_->Move(rect);
  return true;
}

bool SHostWnd::SetWindowSize(os::SIZE size) {
  if (!window_) {
    return false;
  }
  window_->Resize(canvas_.Scale().ToScreen(size));
  ResizeLayout(size);
  return true;
}

void SHostWnd::BringWindowToTop() {
  if (window_) {
    window_->Raise();
  }
}

void SHostWnd::SetOwner(os::HWND owner) {
  if (window_) {
    window_->SetOwner(owner);
  }
}

os::RECT SHostWnd::GetWindowRect() const { return window_ ? window_->WindowRect() : os::RECT{}; }

void SHostWnd::CenterWindow() {
  const std::unique_ptr<os::DesktopWindows> desktop = os::DesktopWindows::Open();
  os::RECT area;
  if (!window_ || !desktop || !desktop->GetWorkArea(hwnd_, area)) {
    return;
  }
  const os::SIZE size = canvas_.ScreenSize();
  SetWindowPos(area.left + (area.Width() - size.cx) / 2, area.top + (area.Height() - size.cy) / 2);
}

bool SHostWnd::SetTimer(std::uintptr_t id, unsigned int milliseconds) {
  return SetCoalescableTimer(id, milliseconds, 0);
}

bool SHostWnd::SetCoalescableTimer(std::uintptr_t id, unsigned int milliseconds, unsigned int toleranceMs) {
  return hwnd_ != 0 && id < kFirstWindowTimer && os::SetCoalescableTimer(hwnd_, id, milliseconds, toleranceMs);
}

bool SHostWnd::KillTimer(std::uintptr_t id) { return hwnd_ != 0 && os::KillTimer(hwnd_, id); }

void SHostWnd::MapEvent(std::string name, int eventId, SWindow::EventHandler handler) {
  events_.push_back({std::move(name), eventId, std::move(handler)});
}

void SHostWnd::MapCommand(std::string name, std::function<void()> handler) {
  MapEvent(std::move(name), kEventCommand, [handler = std::move(handler)](EventArgs&) {
    handler();
    return true;
  });
}

void SHostWnd::InvalidateRect(const os::RECT& rect) {
  canvas_.Invalidate(rect);
  SchedulePaint();
}

void SHostWnd::RequestRelayout() {
  isLayoutPending_ = true;
  SchedulePaint();
}

void SHostWnd::HandleEvent(EventArgs& event) {
  const std::string& sender = event.sender != nullptr ? event.sender->GetName() : std::string();
  for (const MappedEvent& mapped : events_) {
    if (mapped.eventId == event.id && mapped.name == sender && mapped.handler(event)) {
      event.handled = true;
      return;
    }
  }
}

void SHostWnd::ForgetWindow(const SWindow& window) {
  if (hover_ == &window) {
    hover_ = nullptr;
    if (toolTip_) {
      toolTip_->ClearTip();
    }
  }
  if (capture_ == &window) {
    capture_ = nullptr;
  }
  if (focus_ == &window) {
    focus_ = nullptr;
  }
  std::erase_if(windowTimers_, [&](const auto& timer) {
    if (timer.second != &window) {
      return false;
    }
    os::KillTimer(hwnd_, timer.first);
    return true;
  });
}

void SHostWnd::SetCapture(SWindow* window) { capture_ = window; }

void SHostWnd::ReleaseCapture(const SWindow& window) {
  if (capture_ == &window) {
    capture_ = nullptr;
  }
}

void SHostWnd::SetFocus(SWindow* window) {
  if (window == focus_) {
    return;
  }
  SWindow* previous = focus_;
  focus_ = window;
  if (previous != nullptr) {
    previous->OnKillFocus();
  }
  if (focus_ != nullptr) {
    focus_->OnSetFocus();
  }
}

void SHostWnd::SetCursor(PointerCursor shape) {
  if (window_) {
    window_->SetCursor(PointerShapeOf(shape));
  }
}

std::unique_ptr<HostRenderTarget> SHostWnd::GetRenderTarget(const os::RECT& rect) {
  const os::RECT area = Intersect(rect, {0, 0, canvas_.Size().cx, canvas_.Size().cy});
  if (!window_ || area.IsEmpty()) {
    return nullptr;
  }
  // A picture given back is painted afresh first: what is drawn here goes on top of it.
  if (canvas_.IsReleased() && IsMapped()) {
    Paint();
  }
  if (canvas_.IsReleased()) {
    return nullptr;
  }
  KeepPicture();
  return std::make_unique<HostRenderTarget>(canvas_.Surface(), area, canvas_.Scale(), [this](const os::RECT& shown) {
    if (window_) {
      Present({&shown, 1});
    }
  });
}

bool SHostWnd::CopyCanvas(const os::RECT& rect, cairo_t* target) const {
  if (canvas_.Surface() == nullptr) {
    return false;
  }
  cairo_save(target);
  cairo_rectangle(target, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_clip(target);
  const double unit = 1.0 / canvas_.Scale().Factor();
  cairo_scale(target, unit, unit);
  cairo_set_source_surface(target, canvas_.Surface(), 0, 0);
  cairo_set_operator(target, CAIRO_OPERATOR_SOURCE);
  cairo_paint(target);
  cairo_restore(target);
  return true;
}

std::uintptr_t SHostWnd::SetWindowTimer(SWindow& window, unsigned int milliseconds) {
  const std::uintptr_t id = nextWindowTimer_++;
  if (hwnd_ == 0 || !os::SetTimer(hwnd_, id, milliseconds)) {
    return 0;
  }
  windowTimers_[id] = &window;
  return id;
}

void SHostWnd::KillWindowTimer(std::uintptr_t id) {
  if (windowTimers_.erase(id) > 0) {
    os::KillTimer(hwnd_, id);
  }
}

bool SHostWnd::ProcessWindowMessage(os::UINT, os::WPARAM, os::LPARAM, os::LRESULT&) { return false; }

void SHostWnd::OnClose() { DestroyWindow(); }

os::LRESULT SHostWnd::WindowProc(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  if (HasClientPoint(message)) {
    // The tree, the tip and the program see layout pixels.
    const os::POINT point = canvas_.Scale().ToLayout(PointOf(lParam));
    lParam = os::MAKELPARAM(point.x, point.y);
  }
  if (toolTip_ && IsMouseMessage(message)) {
    toolTip_->PreTranslateMessage({hwnd_, message, wParam, lParam, PointOf(lParam)});
  }
  if (message == os::WM_TIMER && wParam == kPictureTimer) {
    OnPictureTimer();
    return 0;
  }
  if (message == os::WM_TIMER && wParam >= kFirstWindowTimer) {
    OnTimer(wParam);
    return 0;
  }
  os::LRESULT result = 0;
  if (message != kRepaintMessage && ProcessWindowMessage(message, wParam, lParam, result)) {
    return result;
  }
  if (IsMouseMessage(message)) {
    HandleMouse(message, wParam, lParam);
    return 0;
  }
  if (SWindow* target = RawMessageTarget(message);
      target != nullptr && target->ProcessSwndMessage(message, wParam, lParam, result)) {
    return result;
  }
  switch (message) {
    case os::WM_PAINT:
      OnExposed();
      break;
    case kRepaintMessage:
      isPaintPosted_ = false;
      // A picture given back stays so until the window shows again.
      if (!canvas_.IsReleased() || IsMapped()) {
        Paint();
      }
      break;
    case os::WM_SIZE:
      OnScreenSize({os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)});
      break;
    case os::WM_SHOWWINDOW:
      OnShowWindow(wParam != 0);
      break;
    case os::WM_CLOSE:
      OnClose();
      break;
    case os::WM_DESTROY:
      OnDestroyed();
      break;
    default:
      break;
  }
  return 0;
}

SWindow* SHostWnd::RawMessageTarget(os::UINT message) const {
  if (IsFocusMessage(message)) {
    return focus_;
  }
  if (message == os::WM_CAPTURECHANGED || message == os::WM_CANCELMODE) {
    return capture_;
  }
  return nullptr;
}

void SHostWnd::HandleMouse(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  if (!root_) {
    return;
  }
  switch (message) {
    case os::WM_MOUSEMOVE:
      OnMouseMove(wParam, lParam);
      break;
    case os::WM_LBUTTONDOWN:
      OnLButtonDown(wParam, lParam);
      break;
    case os::WM_LBUTTONUP:
      OnLButtonUp(wParam, lParam);
      break;
    case os::WM_MOUSEWHEEL:
      OnMouseWheel(wParam, lParam);
      break;
    case os::WM_MOUSELEAVE:
      OnMouseLeave();
      break;
    default:
      OnOtherButton(message, wParam, lParam);
      break;
  }
  if (toolTip_) {
    toolTip_->RelayEvent({hwnd_, message, wParam, lParam, PointOf(lParam)});
  }
}

void SHostWnd::OnMouseMove(os::WPARAM keys, os::LPARAM lParam) {
  const os::POINT point = PointOf(lParam);
  pointer_ = point;
  if (dragStart_) {
    if ((keys & os::MK_LBUTTON) != 0) {
      DragTo();
      return;
    }
    dragStart_.reset();
  }
  SWindow* under = root_->HitTest(point);
  // While a window holds the capture only it can be hovered.
  SetHover(capture_ == nullptr || under == capture_ ? under : nullptr);
  SWindow* target = capture_ != nullptr ? capture_ : hover_;
  if (target != nullptr && !Offer(target, os::WM_MOUSEMOVE, keys, lParam)) {
    target->OnMouseMove(point, keys);
  }
}

void SHostWnd::OnLButtonDown(os::WPARAM keys, os::LPARAM lParam) {
  const os::POINT point = PointOf(lParam);
  SWindow* under = root_->HitTest(point);
  SetHover(under);
  SWindow* target = capture_ != nullptr ? capture_ : under;
  if (target == nullptr || target->IsDisabled(true) || Offer(target, os::WM_LBUTTONDOWN, keys, lParam)) {
    return;
  }
  if (target->DragsHost()) {
    dragStart_ = point;
    return;
  }
  capture_ = target;
  target->OnLButtonDown(point, keys);
}

void SHostWnd::OnLButtonUp(os::WPARAM keys, os::LPARAM lParam) {
  const os::POINT point = PointOf(lParam);
  dragStart_.reset();
  SWindow* captured = capture_;
  if (!Offer(captured != nullptr ? captured : root_->HitTest(point), os::WM_LBUTTONUP, keys, lParam)) {
    capture_ = nullptr;
    if (captured != nullptr) {
      // The click handler may destroy windows; hover is refreshed afterwards.
      captured->OnLButtonUp(point, keys);
    }
  }
  if (root_) {
    SWindow* under = root_->HitTest(point);
    SetHover(capture_ == nullptr || under == capture_ ? under : nullptr);
  }
}

void SHostWnd::OnOtherButton(os::UINT message, os::WPARAM keys, os::LPARAM lParam) {
  Offer(capture_ != nullptr ? capture_ : root_->HitTest(PointOf(lParam)), message, keys, lParam);
}

void SHostWnd::OnMouseLeave() {
  if (capture_ != nullptr) {
    Offer(capture_, os::WM_MOUSELEAVE, 0, 0);
    return;
  }
  SetHover(nullptr);
}

void SHostWnd::DragTo() {
  const os::RECT rect = GetWindowRect();
  // The pointer stays over the point it pressed. Placed from the pointer's
  // root position, as the window may have moved since the server reported
  // the pointer relative to it (a window manager applies moves late).
  const os::POINT pointer = window_->LastPointerPosition();
  const ScreenScale scale = canvas_.Scale();
  os::RECT moving = rect.Offset(pointer.x - scale.ToScreen(dragStart_->x) - rect.left,
                                pointer.y - scale.ToScreen(dragStart_->y) - rect.top);
  if (moving == rect) {
    return;
  }
  os::SendMessage(hwnd_, os::WM_MOVING, 0, reinterpret_cast<os::LPARAM>(&moving));
  SetWindowRect(moving);
}

void SHostWnd::OnMouseWheel(os::WPARAM wParam, os::LPARAM lParam) {
  // The wheel comes in root coordinates.
  const os::RECT rect = GetWindowRect();
  const os::POINT point =
      canvas_.Scale().ToLayout(os::POINT{os::GET_X_LPARAM(lParam) - rect.left, os::GET_Y_LPARAM(lParam) - rect.top});
  SWindow* under = root_->HitTest(point);
  if (Offer(capture_ != nullptr ? capture_ : under, os::WM_MOUSEWHEEL, wParam, lParam)) {
    return;
  }
  SWindow* target = host_.isWheelToHover ? under : hover_;
  for (; target != nullptr; target = target->GetParent()) {
    if (target->OnMouseWheel(point, os::GET_WHEEL_DELTA_WPARAM(wParam))) {
      return;
    }
  }
}

void SHostWnd::SetHover(SWindow* window) {
  if (window == hover_) {
    return;
  }
  SWindow* previous = hover_;
  hover_ = window;
  if (previous != nullptr && !Offer(previous, os::WM_MOUSELEAVE, 0, 0)) {
    previous->OnMouseLeave();
  }
  if (hover_ != nullptr) {
    hover_->OnMouseEnter();
    hover_->OnSetCursor();
  } else {
    SetCursor(PointerCursor::kArrow);
  }
  UpdateToolTip();
}

void SHostWnd::UpdateToolTip() {
  if (!toolTip_) {
    return;
  }
  if (hover_ == nullptr || hover_->GetToolTipText().empty()) {
    toolTip_->ClearTip();
    return;
  }
  const os::RECT& rect = hover_->GetWindowRect();
  toolTip_->UpdateTip({reinterpret_cast<std::uintptr_t>(hover_), 0, 0}, rect, hover_->GetToolTipText(),
                      canvas_.Scale().Percent());
}

void SHostWnd::OnShowWindow(bool isShown) {
  isShown_ = isShown;
  // Hidden or minimised, a window needs no picture; shown again, it paints
  // one afresh (the server does not always expose what it kept of it).
  if (!isShown) {
    ReleasePicture();
    // What it decoded is drawn again, and decoded then, when it shows.
    canvas_.ReleaseImages();
  } else if (canvas_.IsReleased()) {
    SchedulePaint();
  }
  if (root_) {
    root_->NotifyShow();
  }
}

void SHostWnd::OnScreenSize(os::SIZE screenSize) {
  if (screenSize != canvas_.ScreenSize()) {
    ResizeLayout(canvas_.Scale().ToLayout(screenSize));
  }
}

void SHostWnd::ResizeLayout(os::SIZE size) {
  if (size == canvas_.Size()) {
    return;
  }
  canvas_.Resize(size, canvas_.Scale());
  RequestRelayout();
}

void SHostWnd::OnScaleChanged() {
  const ScreenScale scale = SApplication::Instance()->GetScale();
  if (!window_ || scale == canvas_.Scale()) {
    return;
  }
  // The top-left corner stays: a window placed on a corner keeps it.
  canvas_.Resize(canvas_.Size(), scale);
  window_->Resize(canvas_.ScreenSize());
  RequestRelayout();
  if (root_) {
    root_->NotifyScale(scale.Percent());
  }
  os::SendMessage(hwnd_, os::WM_DPICHANGED, static_cast<os::WPARAM>(kDefaultDpi * scale.Percent() / 100), 0);
}

void SHostWnd::OnTimer(std::uintptr_t id) {
  const auto found = windowTimers_.find(id);
  if (found != windowTimers_.end()) {
    found->second->OnTimer(id);
  }
}

void SHostWnd::SchedulePaint() {
  if (!isPaintPosted_ && hwnd_ != 0) {
    isPaintPosted_ = os::PostMessage(hwnd_, kRepaintMessage, 0, 0);
  }
}

void SHostWnd::UpdateNow() { Paint(); }

void SHostWnd::Paint() {
  if (!root_) {
    return;
  }
  if (isLayoutPending_) {
    isLayoutPending_ = false;
    FitToContent();
    const os::SIZE size = canvas_.Size();
    root_->Move({0, 0, size.cx, size.cy});
  }
  const std::vector<os::RECT> painted = canvas_.Render(*root_);
  if (window_ && !painted.empty()) {
    Present(painted);
    KeepPicture();
  }
}

void SHostWnd::KeepPicture() {
  isPictureInUse_ = true;
  if (!isPictureTimerSet_) {
    // Late by up to its own length: it rides on the loop's other wake-ups.
    isPictureTimerSet_ = os::SetCoalescableTimer(hwnd_, kPictureTimer, kPictureIdleMs, kPictureIdleMs);
  }
}

void SHostWnd::OnPictureTimer() {
  if (!std::exchange(isPictureInUse_, false)) {
    ReleasePicture();
  } else if (window_) {
    // Only whole pictures (a first show, an exposure) go through it.
    window_->ReleaseSharedMemory();
  }
}

void SHostWnd::ReleasePicture() {
  if (isPictureTimerSet_) {
    os::KillTimer(hwnd_, kPictureTimer);
    isPictureTimerSet_ = false;
  }
  isPictureInUse_ = false;
  canvas_.Release();
  if (window_) {
    window_->ReleaseSharedMemory();
  }
}

void SHostWnd::OnExposed() {
  // The picture is current but for its dirty parts, which the next paint
  // puts on the window anyway: nothing needs painting again, unless the
  // picture was given back while the window was off the screen.
  if (!window_) {
    return;
  }
  if (canvas_.IsReleased()) {
    window_->TakeExposedArea();
    Paint();
    return;
  }
  const os::RECT exposed =
      Intersect(window_->TakeExposedArea(), {0, 0, canvas_.ScreenSize().cx, canvas_.ScreenSize().cy});
  if (!exposed.IsEmpty()) {
    Present({&exposed, 1});
  }
}

void SHostWnd::Present(std::span<const os::RECT> areas) {
  // Cut first: what a repaint adds to the shape can only be drawn inside it.
  window_->UpdateShape(canvas_.Pixels(), canvas_.Stride(), canvas_.ScreenSize(), areas);
  window_->PutImage(canvas_.Pixels(), canvas_.Stride(), areas);
}

void SHostWnd::FitToContent() {
  const bool fitsWidth = host_.width.mode == SizeMode::kContent;
  const bool fitsHeight = host_.height.mode == SizeMode::kContent;
  if (!window_ || (!fitsWidth && !fitsHeight)) {
    return;
  }
  const os::SIZE content = root_->GetDesiredSize();
  const os::SIZE current = canvas_.Size();
  const os::SIZE wanted{fitsWidth ? std::max(1, content.cx) : current.cx, fitsHeight ? std::max(1, content.cy) : current.cy};
  if (wanted == current) {
    return;
  }
  const os::RECT rect = GetWindowRect();
  canvas_.Resize(wanted, canvas_.Scale());
  const os::SIZE screen = canvas_.ScreenSize();
  window_->Move({rect.left, rect.top, rect.left + screen.cx, rect.top + screen.cy});
}

void SHostWnd::SetIcons() {
  if (host_.icon.empty()) {
    return;
  }
  std::vector<os::X11Window::IconPicture> icons;
  for (const int size : kIconSizes) {
    const std::shared_ptr<const Image> image = SApplication::Instance()->GetImage(
        "icon:" + host_.icon, {size, size});
    if (image) {
      icons.push_back({image->Width(), image->Height(), Unpremultiplied(image->ToArgb())});
    }
  }
  window_->SetIcons(icons);
}

void SHostWnd::OnDestroyed() {
  if (toolTip_) {
    if (IToolTipFactory* factory = SApplication::Instance()->GetToolTipFactory()) {
      factory->DestroyToolTip(std::move(toolTip_));
    }
    toolTip_.reset();
  }
  hover_ = nullptr;
  capture_ = nullptr;
  focus_ = nullptr;
  // The tree goes with the window, so controls holding outside resources
  // (a tray icon, a browser) give them up now.
  if (root_) {
    root_->NotifyDestroy();
  }
  root_.reset();
  windowTimers_.clear();
  if (scaleSubscription_ != 0) {
    SApplication::Instance()->UnsubscribeScaleChange(std::exchange(scaleSubscription_, 0));
  }
  hwnd_ = 0;
}

}  // namespace toolkit
