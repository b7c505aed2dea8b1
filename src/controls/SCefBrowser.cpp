#include "SCefBrowser.h"

#include <cmath>

#include "BrowserEventFlags.h"
#include "EventCefQuery.h"
#include "IWindowHost.h"
#include "SystemDesktopInput.h"
#include "TextConversion.h"

namespace emberwatch {

namespace {

using toolkit::PointerCursor;

bool IsMouseMessage(os::UINT message) {
  return (message >= os::WM_MOUSEMOVE && message <= os::WM_MBUTTONUP) || message == os::WM_MOUSEWHEEL ||
         message == os::WM_MOUSELEAVE;
}

bool IsKeyMessage(os::UINT message) { return message >= os::WM_KEYDOWN && message <= os::WM_SYSCHAR; }

bool IsImeMessage(os::UINT message) {
  return message == os::WM_IME_SETCONTEXT || message == os::WM_IME_STARTCOMPOSITION ||
         message == os::WM_IME_COMPOSITION || message == os::WM_IME_ENDCOMPOSITION;
}

os::POINT PointOf(os::LPARAM lParam) { return {os::GET_X_LPARAM(lParam), os::GET_Y_LPARAM(lParam)}; }

os::POINT Minus(os::POINT a, os::POINT b) { return {a.x - b.x, a.y - b.y}; }

cef::cef_mouse_button_type_t ButtonOf(os::UINT message) {
  switch (message) {
    case os::WM_RBUTTONDOWN:
    case os::WM_RBUTTONUP:
      return cef::MBT_RIGHT;
    case os::WM_MBUTTONDOWN:
    case os::WM_MBUTTONUP:
      return cef::MBT_MIDDLE;
    default:
      return cef::MBT_LEFT;
  }
}

PointerCursor PointerCursorOf(cef::cef_cursor_type_t type) {
  switch (type) {
    case cef::CT_CROSS:
      return PointerCursor::kCross;
    case cef::CT_HAND:
    case cef::CT_GRAB:
      return PointerCursor::kHand;
    case cef::CT_IBEAM:
      return PointerCursor::kIBeam;
    case cef::CT_WAIT:
      return PointerCursor::kWait;
    case cef::CT_HELP:
      return PointerCursor::kHelp;
    case cef::CT_MOVE:
      return PointerCursor::kMove;
    case cef::CT_NOTALLOWED:
      return PointerCursor::kNotAllowed;
    default:
      return PointerCursor::kArrow;
  }
}

// Wide text (UTF-32 here) as the UTF-16 the runtime's input-method calls take.
std::u16string ToUtf16(std::wstring_view text) {
  std::u16string utf16;
  for (const wchar_t character : text) {
    auto code = static_cast<char32_t>(character);
    if (code < 0x10000) {
      utf16.push_back(static_cast<char16_t>(code));
      continue;
    }
    code -= 0x10000;
    utf16.push_back(static_cast<char16_t>(0xD800 + (code >> 10)));
    utf16.push_back(static_cast<char16_t>(0xDC00 + (code & 0x3FF)));
  }
  return utf16;
}

// The page script that hides the scroll bars the attributes ask to hide; empty for none.
const char* OverflowScript(bool isXHidden, bool isYHidden) {
  if (isXHidden && isYHidden) {
    return "document.body.style.overflow = 'hidden'";
  }
  if (isXHidden) {
    return "document.body.style.overflowX = 'hidden'";
  }
  return isYHidden ? "document.body.style.overflowY = 'hidden'" : "";
}

}  // namespace

SCefBrowser::SCefBrowser()
    : handler_(std::make_shared<browser::SWebViewHandler>()), desktop_(std::make_shared<SystemDesktopInput>()) {}

SCefBrowser::~SCefBrowser() {
  // The runtime may hold the handler longer than the control lives.
  handler_->SetDelegate(nullptr);
  handler_->SetQueryHandler(nullptr);
}

os::HWND SCefBrowser::GetHostHwnd() const { return GetHost() != nullptr ? GetHost()->Handle() : 0; }

cef::CefRefPtr<cef::CefBrowserHost> SCefBrowser::BrowserHost() const {
  const CefRefPtr<CefBrowser> browser = handler_->GetBrowser();
  return browser ? browser->GetHost() : nullptr;
}

cef::CefRefPtr<cef::CefBrowserHost> SCefBrowser::InputHost() const {
  return isNeverShown_ ? nullptr : BrowserHost();
}

// ---- Life cycle, size, visibility, focus ----

void SCefBrowser::OnCreate() {
  SBaseBrowser::OnCreate();
  const os::HWND host = GetHostHwnd();
  ime_ = std::make_unique<OsrImeHandlerWin>(host, desktop_);
  if (!handler_->GetBrowser() && handler_->CreateBrowser(host)) {
    handler_->SetDelegate(this);
    handler_->SetQueryHandler(this);
  }
  LoadCurrentAddress();
}

void SCefBrowser::OnDestroy() {
  ime_.reset();
  handler_->CloseBrowser(true);
  handler_->SetDelegate(nullptr);
  handler_->SetQueryHandler(nullptr);
  isBackgroundStale_ = true;
  pageBitmap_.reset();
  SBaseBrowser::OnDestroy();
}

void SCefBrowser::OnSize(os::SIZE size) {
  SBaseBrowser::OnSize(size);
  const os::POINT topLeft = TopLeft();
  if (!backgroundCache_) {
    backgroundCache_ = std::make_unique<OsrBitmap>(size.cx, size.cy);
  } else {
    backgroundCache_->Resize(size.cx, size.cy);
  }
  backgroundCache_->SetOrigin(topLeft);
  isBackgroundStale_ = true;
  if (ime_) {
    ime_->SetOrigin(topLeft);
  }
  if (pageBitmap_ && pageBitmap_->Width() == size.cx && pageBitmap_->Height() == size.cy) {
    return;
  }
  if (const auto host = InputHost()) {
    host->WasResized();
  }
}

void SCefBrowser::OnShowWindow(bool isShown) {
  SBaseBrowser::OnShowWindow(isShown);
  if (isNeverShown_) {
    if (!isShown) {
      return;
    }
    isNeverShown_ = false;
  }
  const auto host = BrowserHost();
  if (!host) {
    return;
  }
  host->WasHidden(!isShown);
  if (!isShown) {
    return;
  }
  if (IsFocused()) {
    host->SendFocusEvent(true);
  } else {
    SetFocus();  // OnSetFocus tells the page
  }
}

void SCefBrowser::OnSetFocus() { SendFocus(true); }

void SCefBrowser::OnKillFocus() { SendFocus(false); }

void SCefBrowser::SendFocus(bool isFocused) {
  if (const auto host = InputHost()) {
    host->SendFocusEvent(isFocused);
  }
}

// ---- Messages ----

bool SCefBrowser::ProcessSwndMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) {
  result = 0;
  switch (message) {
    case kBrowserLoadUrl:
      result = LoadUrl(wParam, lParam);
      return true;
    case kBrowserStopLoad:
      result = StopLoad();
      return true;
    case kBrowserRunScript:
      result = RunScript(lParam);
      return true;
    case os::WM_SETFOCUS:
    case os::WM_KILLFOCUS:
      SendFocus(message == os::WM_SETFOCUS);
      return false;
    case os::WM_CANCELMODE:
    case os::WM_CAPTURECHANGED:
      if (const auto host = InputHost(); host && !isShiftPress_) {
        host->SendCaptureLostEvent();
      }
      return false;
    default:
      break;
  }
  if (IsMouseMessage(message)) {
    return OnMouseMessage(message, wParam, lParam);
  }
  if (IsKeyMessage(message)) {
    return OnKeyMessage(message, wParam, lParam);
  }
  if (IsImeMessage(message)) {
    return OnImeMessage(message, lParam);
  }
  return SBaseBrowser::ProcessSwndMessage(message, wParam, lParam, result);
}

os::LRESULT SCefBrowser::LoadUrl(os::WPARAM narrow, os::LPARAM wide) {
  if (narrow != 0) {
    currentAddress_ = os::AnsiToWide(reinterpret_cast<const char*>(narrow));
  } else if (wide != 0) {
    currentAddress_ = reinterpret_cast<const wchar_t*>(wide);
  } else {
    return 0;
  }
  LoadCurrentAddress();
  return 1;
}

void SCefBrowser::LoadCurrentAddress() {
  const CefRefPtr<CefBrowser> browser = handler_->GetBrowser();
  if (currentAddress_.empty() || !browser) {
    return;
  }
  if (const CefRefPtr<CefFrame> frame = browser->GetMainFrame()) {
    frame->LoadURL(os::WideToUtf8(currentAddress_));
  }
}

os::LRESULT SCefBrowser::StopLoad() {
  const CefRefPtr<CefBrowser> browser = handler_->GetBrowser();
  if (!browser) {
    return 0;
  }
  browser->StopLoad();
  return 1;
}

os::LRESULT SCefBrowser::RunScript(os::LPARAM script) {
  const auto* const* text = reinterpret_cast<const char* const*>(script);
  const CefRefPtr<CefBrowser> browser = handler_->GetBrowser();
  const CefRefPtr<CefFrame> frame = browser ? browser->GetMainFrame() : nullptr;
  if (!frame || text == nullptr || *text == nullptr) {
    return 0;
  }
  frame->ExecuteJavaScript(os::WideToUtf8(os::AnsiToWide(*text)), "", 0);
  return 1;
}

// ---- Geometry ----

int SCefBrowser::DeviceToLogical(int value) const {
  return static_cast<int>(std::lround(static_cast<double>(value) / scale_));
}

int SCefBrowser::LogicalToDevice(int value) const {
  return static_cast<int>(std::lround(static_cast<double>(value) * scale_));
}

os::POINT SCefBrowser::TopLeft() const { return {GetWindowRect().left, GetWindowRect().top}; }

os::SIZE SCefBrowser::ViewSize() const { return {GetWindowRect().Width(), GetWindowRect().Height()}; }

bool SCefBrowser::GetRootScreenRect(CefRefPtr<CefBrowser>, cef::CefRect&) { return false; }

bool SCefBrowser::GetViewRect(CefRefPtr<CefBrowser>, cef::CefRect& rect) {
  const os::SIZE view = ViewSize();
  rect = {0, 0, DeviceToLogical(view.cx), DeviceToLogical(view.cy)};
  return true;
}

bool SCefBrowser::GetScreenPoint(CefRefPtr<CefBrowser>, int viewX, int viewY, int& screenX, int& screenY) {
  const os::POINT topLeft = TopLeft();
  const os::RECT hostRect = GetHost() != nullptr ? GetHost()->GetWindowRect() : os::RECT{};
  screenX = hostRect.left + topLeft.x + LogicalToDevice(viewX);
  screenY = hostRect.top + topLeft.y + LogicalToDevice(viewY);
  return true;
}

bool SCefBrowser::GetScreenInfo(CefRefPtr<CefBrowser> browser, cef::CefScreenInfo& screenInfo) {
  screenInfo.device_scale_factor = scale_;
  GetViewRect(browser, screenInfo.rect);
  screenInfo.available_rect = screenInfo.rect;
  return true;
}

// ---- Pop-ups ----

void SCefBrowser::OnPopupShow(CefRefPtr<CefBrowser>, bool show) {
  if (show) {
    return;
  }
  popup_.Close();
  if (const auto host = InputHost()) {
    host->Invalidate(cef::PET_VIEW);
  }
}

void SCefBrowser::OnPopupSize(CefRefPtr<CefBrowser>, const cef::CefRect& rect) {
  const cef::CefRect origin{LogicalToDevice(rect.x), LogicalToDevice(rect.y), LogicalToDevice(rect.width),
                            LogicalToDevice(rect.height)};
  popup_.Place(origin, ViewSize());
}

// ---- Painting ----

void SCefBrowser::OnPaint(CefRefPtr<CefBrowser> browser, cef::cef_paint_element_type_t type, const cef::RectList&,
                          const void* buffer, int width, int height) {
  CopyPaint(type, buffer, width, height);
  if (isPaintingPopup_) {
    return;  // the nested pop-up repaint below
  }
  if (type == cef::PET_VIEW && popup_.IsShown() && browser) {
    isPaintingPopup_ = true;
    browser->GetHost()->Invalidate(cef::PET_POPUP);
    isPaintingPopup_ = false;
  }
  if (pageBitmap_) {
    DrawDirect(lastPaintWasPopup_ ? os::POINT{popup_.Rect().left, popup_.Rect().top} : os::POINT{});
  }
}

void SCefBrowser::CopyPaint(cef::cef_paint_element_type_t type, const void* buffer, int width, int height) {
  if (!pageBitmap_) {
    pageBitmap_ = std::make_unique<OsrBitmap>(width, height);
  }
  pageBitmap_->CopyPixels(buffer, width, height);
  lastPaintWasPopup_ = type == cef::PET_POPUP;
}

void SCefBrowser::DrawDirect(os::POINT offset) {
  if (isToolkitPaintActive_ || !backgroundCache_ || isBackgroundStale_ || GetHost() == nullptr) {
    return;
  }
  const os::POINT topLeft = TopLeft();
  const os::RECT rect{topLeft.x + offset.x, topLeft.y + offset.y, topLeft.x + offset.x + pageBitmap_->Width(),
                      topLeft.y + offset.y + pageBitmap_->Height()};
  const std::unique_ptr<toolkit::HostRenderTarget> target = GetHost()->GetRenderTarget(rect);
  if (!target) {
    return;
  }
  cairo_t* cr = target->Context();
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_surface(cr, backgroundCache_->Surface(), 0, 0);
  cairo_paint(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
  cairo_set_source_surface(cr, pageBitmap_->Surface(), rect.left, rect.top);
  cairo_paint(cr);
}

void SCefBrowser::OnPaint(cairo_t* cr) {
  if (isBackgroundStale_ && backgroundCache_ && GetHost() != nullptr) {
    isBackgroundStale_ = false;
    cairo_t* cache = cairo_create(backgroundCache_->Surface());
    GetHost()->CopyCanvas(GetWindowRect(), cache);
    cairo_destroy(cache);
  }
  SBaseBrowser::OnPaint(cr);
  if (!isNeverShown_) {
    const auto host = BrowserHost();
    if (!host) {
      return;  // no page to show
    }
    isToolkitPaintActive_ = true;
    host->Invalidate(cef::PET_VIEW);
    isToolkitPaintActive_ = false;
  }
  if (pageBitmap_) {
    const os::POINT topLeft = TopLeft();
    cairo_save(cr);
    cairo_set_source_surface(cr, pageBitmap_->Surface(), topLeft.x, topLeft.y);
    cairo_rectangle(cr, topLeft.x, topLeft.y, pageBitmap_->Width(), pageBitmap_->Height());
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void SCefBrowser::OnCursorChange(CefRefPtr<CefBrowser>, cef::cef_cursor_type_t type) {
  if (!isPointerOutside_ && GetHost() != nullptr) {
    GetHost()->SetCursor(PointerCursorOf(type));
  }
}

void SCefBrowser::UpdateDragCursor(CefRefPtr<CefBrowser>) {}

void SCefBrowser::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const cef::CefRange& selectedRange,
                                               const cef::RectList& characterBounds) {
  if (!ime_) {
    return;
  }
  std::vector<os::RECT> bounds;
  for (const cef::CefRect& rect : characterBounds) {
    const int left = LogicalToDevice(rect.x);
    const int top = LogicalToDevice(rect.y);
    bounds.push_back({left, top, left + LogicalToDevice(rect.width), top + LogicalToDevice(rect.height)});
  }
  ime_->ChangeCompositionRange(selectedRange, std::move(bounds));
}

// ---- Navigation and loading ----

void SCefBrowser::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const cef::CefString& url) {
  currentAddress_ = os::Utf8ToWide(url);
  Notify(BrowserNotifyCode::kAddressChange, url, 0);
}

bool SCefBrowser::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const cef::CefString& targetUrl,
                                const cef::CefString&, cef::cef_window_open_disposition_t, bool) {
  const auto reply = Notify(BrowserNotifyCode::kPopup, targetUrl, 0);
  return reply.has_value() && *reply == 0;
}

void SCefBrowser::OnAfterCreated(CefRefPtr<CefBrowser>) { LoadCurrentAddress(); }

void SCefBrowser::OnLoadStart(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>) {}

void SCefBrowser::OnLoadEnd(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  if (!frame || !frame->IsMain()) {
    return;
  }
  const std::string_view script = OverflowScript(IsOverflowXHidden(), IsOverflowYHidden());
  if (!script.empty()) {
    frame->ExecuteJavaScript(std::string(script), "", 0);
  }
  Notify(BrowserNotifyCode::kLoadEnd, os::WideToUtf8(currentAddress_), httpStatusCode);
}

bool SCefBrowser::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<cef::CefRequest> request,
                                 bool) {
  if (!request) {
    return false;
  }
  const auto reply =
      Notify(BrowserNotifyCode::kBeforeBrowse, request->GetURL(), static_cast<int>(request->GetTransitionType()));
  return reply.has_value() && *reply == 0;
}

bool SCefBrowser::OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       CefRefPtr<cef::CefRequest> request) {
  if (!request) {
    return false;
  }
  const auto reply = Notify(BrowserNotifyCode::kBeforeResourceLoad, request->GetURL(), 0);
  return reply.has_value() && *reply != 0;
}

bool SCefBrowser::OnResourceResponse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<cef::CefRequest> request,
                                     CefRefPtr<cef::CefResponse>) {
  if (IsNetHookOn() && request) {
    Notify(BrowserNotifyCode::kResourceResponse, request->GetURL(), 0);
  }
  return false;
}

// ---- Page queries ----

bool SCefBrowser::OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t, const cef::CefString& request,
                          bool, CefRefPtr<cef::CefMessageRouterBrowserSide::Callback> callback) {
  EventCefQuery event(this, os::Utf8ToWide(request));
  FireEvent(event);
  const std::string response = event.response ? os::WideToUtf8(*event.response) : std::string();
  if (!callback) {
    return true;
  }
  if (event.errorCode != 0) {
    callback->Failure(event.errorCode, response);
  } else {
    callback->Success(response);
  }
  return true;
}

void SCefBrowser::OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t) {}

bool SCefBrowser::OnProcessMessageReceived(CefRefPtr<CefBrowser>, cef::cef_process_id_t,
                                           CefRefPtr<cef::CefProcessMessage>) {
  return true;
}

// ---- Pointer ----

cef::CefMouseEvent SCefBrowser::MouseEvent(os::POINT point, os::WPARAM keys) {
  return {DeviceToLogical(point.x), DeviceToLogical(point.y), BrowserEventFlags::ForMouse(keys, *desktop_)};
}

bool SCefBrowser::OnMouseMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  const auto host = InputHost();
  if (!host) {
    return false;
  }
  if (message == os::WM_MOUSEWHEEL) {
    ForwardMouseWheel(*host, wParam, lParam);
    return true;
  }
  const os::POINT hostPoint = PointOf(lParam);
  const os::POINT point = Minus(hostPoint, TopLeft());
  const bool isMove = message == os::WM_MOUSEMOVE || message == os::WM_MOUSELEAVE;
  const bool isBroken = clicks_.IsBroken(point, desktop_->MessageTimeMs());
  if (isBroken && isMove) {
    clicks_.Reset();
  }
  switch (message) {
    case os::WM_MOUSEMOVE:
      ForwardMouseMove(*host, hostPoint, point, wParam);
      break;
    case os::WM_LBUTTONDOWN:
    case os::WM_RBUTTONDOWN:
    case os::WM_MBUTTONDOWN:
      ForwardButtonDown(*host, message, point, wParam, isBroken);
      break;
    case os::WM_MOUSELEAVE:
      ForwardMouseLeave(*host, wParam);
      break;
    default:
      ForwardButtonUp(*host, message, point, wParam);
      break;
  }
  return true;
}

void SCefBrowser::ForwardMouseMove(cef::CefBrowserHost& host, os::POINT hostPoint, os::POINT point, os::WPARAM keys) {
  isPointerOutside_ = !(GetWindowRect().Contains(hostPoint) || HasCapture());
  if (isShiftPress_) {
    Invalidate();
    return;
  }
  // The toolkit tells a window when the pointer leaves it; nothing to request.
  isTrackingLeave_ = true;
  host.SendMouseMoveEvent(MouseEvent(popup_.Apply(point), keys), false);
}

void SCefBrowser::ForwardButtonDown(cef::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys,
                               bool isBroken) {
  SetCapture();
  SetFocus();
  if ((keys & os::MK_SHIFT) != 0) {
    isShiftPress_ = true;
    return;
  }
  const cef::cef_mouse_button_type_t button = ButtonOf(message);
  const int clickCount = clicks_.Press(button, point, desktop_->MessageTimeMs(), isBroken);
  isDownOnView_ = !popup_.IsOver(point);
  host.SendMouseClickEvent(MouseEvent(popup_.Apply(point), keys), button, false, clickCount);
}

void SCefBrowser::ForwardButtonUp(cef::CefBrowserHost& host, os::UINT message, os::POINT point, os::WPARAM keys) {
  // The host holds the pointer from press to release (X's implicit grab).
  ReleaseCapture();
  if (isShiftPress_) {
    isShiftPress_ = false;
    Invalidate();
    return;
  }
  const os::POINT offset = popup_.Offset();
  if (isDownOnView_ && popup_.IsOver(point) && (offset.x != 0 || offset.y != 0)) {
    return;
  }
  host.SendMouseClickEvent(MouseEvent(popup_.Apply(point), keys), ButtonOf(message), true, clicks_.Count());
}

void SCefBrowser::ForwardMouseWheel(cef::CefBrowserHost& host, os::WPARAM wParam, os::LPARAM lParam) {
  // The wheel comes in root coordinates.
  const os::POINT screenPoint = PointOf(lParam);
  const os::RECT hostRect = GetHost()->GetWindowRect();
  if (!hostRect.Contains(screenPoint)) {
    return;
  }
  const os::POINT hostPoint = Minus(screenPoint, {hostRect.left, hostRect.top});
  const os::POINT point = Minus(hostPoint, TopLeft());
  const int delta = os::GET_WHEEL_DELTA_WPARAM(wParam);
  const cef::CefMouseEvent event = MouseEvent(popup_.Apply(point), wParam & 0xFFFF);
  if (desktop_->IsKeyDown(os::VK_SHIFT)) {
    host.SendMouseWheelEvent(event, delta, 0);
  } else {
    host.SendMouseWheelEvent(event, 0, delta);
  }
}

void SCefBrowser::ForwardMouseLeave(cef::CefBrowserHost& host, os::WPARAM keys) {
  isTrackingLeave_ = false;
  // The toolkit says "left" when the pointer leaves the control, not only the host.
  isPointerOutside_ = true;
  os::POINT cursor;
  os::POINT point;
  if (desktop_->GetCursorPos(cursor)) {
    const os::RECT hostRect = GetHost()->GetWindowRect();
    point = Minus(Minus(cursor, {hostRect.left, hostRect.top}), TopLeft());
  }
  host.SendMouseMoveEvent(MouseEvent(point, keys), true);
}

// ---- Keys and input method ----

bool SCefBrowser::OnKeyMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  const auto host = InputHost();
  if (!host) {
    return false;
  }
  cef::CefKeyEvent event;
  event.windows_key_code = static_cast<int>(wParam);
  event.native_key_code = static_cast<int>(lParam);
  event.is_system_key = message >= os::WM_SYSKEYDOWN;
  event.modifiers = BrowserEventFlags::ForKey(wParam, lParam, *desktop_);
  if (message == os::WM_KEYDOWN || message == os::WM_SYSKEYDOWN) {
    event.type = cef::KEYEVENT_RAWKEYDOWN;
  } else if (message == os::WM_KEYUP || message == os::WM_SYSKEYUP) {
    event.type = cef::KEYEVENT_KEYUP;
  } else {
    SendCharacter(*host, event, wParam);
    return true;
  }
  host->SendKeyEvent(event);
  return true;
}

void SCefBrowser::SendCharacter(cef::CefBrowserHost& host, cef::CefKeyEvent event, os::WPARAM character) {
  // The desktop layer types whole code points; the page takes UTF-16 units,
  // one event each, as Windows sends them.
  event.type = cef::KEYEVENT_CHAR;
  for (const char16_t unit : ToUtf16(std::wstring(1, static_cast<wchar_t>(character)))) {
    event.windows_key_code = unit;
    event.character = unit;
    event.unmodified_character = unit;
    host.SendKeyEvent(event);
  }
}

bool SCefBrowser::OnImeMessage(os::UINT message, os::LPARAM lParam) {
  switch (message) {
    case os::WM_IME_SETCONTEXT:
      // The page draws the composition itself; the input method only places its candidates.
      if (ime_) {
        ime_->MoveImeWindow();
      }
      break;
    case os::WM_IME_STARTCOMPOSITION:
      if (ime_) {
        ime_->MoveImeWindow();
        ime_->ResetComposition();
      }
      break;
    case os::WM_IME_COMPOSITION:
      OnImeComposition(lParam);
      break;
    default:
      CancelComposition();
      break;
  }
  return true;
}

void SCefBrowser::OnImeComposition(os::LPARAM lParam) {
  const auto host = BrowserHost();
  if (!host || !ime_) {
    return;
  }
  std::wstring text;
  if (ime_->GetResult(lParam, text)) {
    host->ImeCommitText(ToUtf16(text), cef::kInvalidRange, 0);
    ime_->ResetComposition();
  }
  std::vector<cef::CefCompositionUnderline> underlines;
  int start = 0;
  if (!ime_->GetComposition(lParam, text, underlines, start)) {
    CancelComposition();
    return;
  }
  const int length = static_cast<int>(ToUtf16(text).size());
  host->ImeSetComposition(ToUtf16(text), underlines, cef::kInvalidRange, {start, start + length});
  ime_->UpdateCaretPosition(start - 1);
  ime_->MoveImeWindow();
}

void SCefBrowser::CancelComposition() {
  const auto host = BrowserHost();
  if (!host || !ime_) {
    return;
  }
  host->ImeCancelComposition();
  ime_->ResetComposition();
}

}  // namespace emberwatch
