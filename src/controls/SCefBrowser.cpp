#include "SCefBrowser.h"

#include "EventCefQuery.h"
#include "IWindowHost.h"
#include "TextConversion.h"

namespace controls {

namespace {

using toolkit::PointerCursor;

PointerCursor PointerCursorOf(browser::cef_cursor_type_t type) {
  switch (type) {
    case browser::CT_CROSS:
      return PointerCursor::kCross;
    case browser::CT_HAND:
    case browser::CT_GRAB:
      return PointerCursor::kHand;
    case browser::CT_IBEAM:
      return PointerCursor::kIBeam;
    case browser::CT_WAIT:
      return PointerCursor::kWait;
    case browser::CT_HELP:
      return PointerCursor::kHelp;
    case browser::CT_MOVE:
      return PointerCursor::kMove;
    case browser::CT_NOTALLOWED:
      return PointerCursor::kNotAllowed;
    default:
      return PointerCursor::kArrow;
  }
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
    : handler_(std::make_shared<cef::SWebViewHandler>()), input_(*this, popup_, scale_) {}

SCefBrowser::~SCefBrowser() {
  // The runtime may hold the handler longer than the control lives.
  handler_->SetDelegate(nullptr);
  handler_->SetQueryHandler(nullptr);
}

os::HWND SCefBrowser::GetHostHwnd() const { return GetHost() != nullptr ? GetHost()->Handle() : 0; }

browser::CefRefPtr<browser::CefBrowserHost> SCefBrowser::BrowserHost() const {
  const CefRefPtr<CefBrowser> browser = handler_->GetBrowser();
  return browser ? browser->GetHost() : nullptr;
}

browser::CefRefPtr<browser::CefBrowserHost> SCefBrowser::InputHost() const {
  return isNeverShown_ ? nullptr : BrowserHost();
}

// ---- Life cycle, size, visibility, focus ----

void SCefBrowser::OnCreate() {
  SBaseBrowser::OnCreate();
  scale_.SetPercent(HostScale().Percent());
  const os::HWND host = GetHostHwnd();
  ime_ = std::make_unique<OsrImeHandlerWin>(host, input_.Desktop());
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
  // The host's pixels under the page, kept at the host's own resolution.
  const os::SIZE pixels{scale_.ToDevice(size.cx), scale_.ToDevice(size.cy)};
  if (!backgroundCache_) {
    backgroundCache_ = std::make_unique<OsrBitmap>(pixels.cx, pixels.cy);
  } else {
    backgroundCache_->Resize(pixels.cx, pixels.cy);
  }
  backgroundCache_->SetScale(scale_.Factor());
  backgroundCache_->SetOrigin(topLeft);
  isBackgroundStale_ = true;
  if (ime_) {
    ime_->SetOrigin({scale_.ToDevice(topLeft.x), scale_.ToDevice(topLeft.y)});
  }
  if (pageBitmap_ && pageBitmap_->Width() == pixels.cx && pageBitmap_->Height() == pixels.cy) {
    return;
  }
  if (const auto host = InputHost()) {
    host->WasResized();
  }
}

void SCefBrowser::OnScaleChanged(int scale) {
  scale_.SetPercent(scale);
  OnSize(ViewSize());
  if (pageBitmap_) {
    pageBitmap_->SetScale(scale_.Factor());
  }
  // The page is drawn anew at the new device scale.
  if (const auto host = InputHost()) {
    host->NotifyScreenInfoChanged();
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
      if (const auto host = InputHost(); host && !input_.IsShiftPressPending()) {
        host->SendCaptureLostEvent();
      }
      return false;
    default:
      break;
  }
  if (OsrInputForwarder::IsInputMessage(message)) {
    return input_.Forward(message, wParam, lParam, BrowserHost(), !isNeverShown_, ime_.get());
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

os::POINT SCefBrowser::TopLeft() const { return {GetWindowRect().left, GetWindowRect().top}; }

os::SIZE SCefBrowser::ViewSize() const { return {GetWindowRect().Width(), GetWindowRect().Height()}; }

os::SIZE SCefBrowser::PageSize() const {
  return {scale_.ToLogical(pageBitmap_->Width()), scale_.ToLogical(pageBitmap_->Height())};
}

bool SCefBrowser::GetRootScreenRect(CefRefPtr<CefBrowser>, browser::CefRect&) { return false; }

bool SCefBrowser::GetViewRect(CefRefPtr<CefBrowser>, browser::CefRect& rect) {
  // The toolkit's layout pixels are the page's logical pixels.
  const os::SIZE view = ViewSize();
  rect = {0, 0, view.cx, view.cy};
  return true;
}

bool SCefBrowser::GetScreenPoint(CefRefPtr<CefBrowser>, int viewX, int viewY, int& screenX, int& screenY) {
  const os::POINT topLeft = TopLeft();
  const os::RECT hostRect = GetHost() != nullptr ? GetHost()->GetWindowRect() : os::RECT{};
  screenX = hostRect.left + scale_.ToDevice(topLeft.x + viewX);
  screenY = hostRect.top + scale_.ToDevice(topLeft.y + viewY);
  return true;
}

bool SCefBrowser::GetScreenInfo(CefRefPtr<CefBrowser> browser, browser::CefScreenInfo& screenInfo) {
  screenInfo.device_scale_factor = scale_.Factor();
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
    host->Invalidate(browser::PET_VIEW);
  }
}

void SCefBrowser::OnPopupSize(CefRefPtr<CefBrowser>, const browser::CefRect& rect) {
  popup_.Place(rect, ViewSize());
}

// ---- Painting ----

void SCefBrowser::OnPaint(CefRefPtr<CefBrowser> browser, browser::cef_paint_element_type_t type, const browser::RectList&,
                          const void* buffer, int width, int height) {
  CopyPaint(type, buffer, width, height);
  if (isPaintingPopup_) {
    return;  // the nested pop-up repaint below
  }
  if (type == browser::PET_VIEW && popup_.IsShown() && browser) {
    isPaintingPopup_ = true;
    browser->GetHost()->Invalidate(browser::PET_POPUP);
    isPaintingPopup_ = false;
  }
  if (pageBitmap_) {
    DrawDirect(lastPaintWasPopup_ ? os::POINT{popup_.Rect().left, popup_.Rect().top} : os::POINT{});
  }
}

void SCefBrowser::CopyPaint(browser::cef_paint_element_type_t type, const void* buffer, int width, int height) {
  if (!pageBitmap_) {
    pageBitmap_ = std::make_unique<OsrBitmap>(width, height);
    pageBitmap_->SetScale(scale_.Factor());
  }
  pageBitmap_->CopyPixels(buffer, width, height);
  lastPaintWasPopup_ = type == browser::PET_POPUP;
}

void SCefBrowser::DrawDirect(os::POINT offset) {
  if (isToolkitPaintActive_ || !backgroundCache_ || isBackgroundStale_ || GetHost() == nullptr) {
    return;
  }
  if (HasSiblingAbove()) {
    Invalidate();  // the toolkit's paint keeps what lies over the page (a watermark) on top
    return;
  }
  const os::POINT topLeft = TopLeft();
  const os::SIZE page = PageSize();
  const os::RECT rect{topLeft.x + offset.x, topLeft.y + offset.y, topLeft.x + offset.x + page.cx,
                      topLeft.y + offset.y + page.cy};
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

bool SCefBrowser::HasSiblingAbove() const {
  const SWindow* parent = GetParent();
  if (parent == nullptr) {
    return false;
  }
  const auto& siblings = parent->Children();
  const auto self = std::find_if(siblings.begin(), siblings.end(), [this](const auto& child) { return child.get() == this; });
  const os::RECT own = GetWindowRect();
  return std::any_of(self == siblings.end() ? self : self + 1, siblings.end(), [&own](const auto& sibling) {
    return sibling->IsVisible() && !os::Intersect(sibling->GetWindowRect(), own).IsEmpty();
  });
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
    host->Invalidate(browser::PET_VIEW);
    isToolkitPaintActive_ = false;
  }
  if (pageBitmap_) {
    const os::POINT topLeft = TopLeft();
    cairo_save(cr);
    const os::SIZE page = PageSize();
    cairo_set_source_surface(cr, pageBitmap_->Surface(), topLeft.x, topLeft.y);
    cairo_rectangle(cr, topLeft.x, topLeft.y, page.cx, page.cy);
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

void SCefBrowser::OnCursorChange(CefRefPtr<CefBrowser>, browser::cef_cursor_type_t type) {
  if (!input_.IsPointerOutside() && GetHost() != nullptr) {
    GetHost()->SetCursor(PointerCursorOf(type));
  }
}

void SCefBrowser::UpdateDragCursor(CefRefPtr<CefBrowser>) {}

void SCefBrowser::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser>, const browser::CefRange& selectedRange,
                                               const browser::RectList& characterBounds) {
  if (!ime_) {
    return;
  }
  std::vector<os::RECT> bounds;
  for (const browser::CefRect& rect : characterBounds) {
    const int left = scale_.ToDevice(rect.x);
    const int top = scale_.ToDevice(rect.y);
    bounds.push_back({left, top, left + scale_.ToDevice(rect.width), top + scale_.ToDevice(rect.height)});
  }
  ime_->ChangeCompositionRange(selectedRange, std::move(bounds));
}

// ---- Navigation and loading ----

void SCefBrowser::OnAddressChange(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const browser::CefString& url) {
  currentAddress_ = os::Utf8ToWide(url);
  Notify(BrowserNotifyCode::kAddressChange, url, 0);
}

bool SCefBrowser::OnBeforePopup(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, const browser::CefString& targetUrl,
                                const browser::CefString&, browser::cef_window_open_disposition_t, bool userGesture) {
  if (!userGesture || !frame || (isPopupOpener_ && !isPopupOpener_(frame->GetSecurityOrigin()))) {
    return true;
  }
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

bool SCefBrowser::OnBeforeBrowse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<browser::CefRequest> request,
                                 bool) {
  if (!request) {
    return false;
  }
  const auto reply =
      Notify(BrowserNotifyCode::kBeforeBrowse, request->GetURL(), static_cast<int>(request->GetTransitionType()));
  return reply.has_value() && *reply == 0;
}

bool SCefBrowser::OnBeforeResourceLoad(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>,
                                       CefRefPtr<browser::CefRequest> request) {
  if (!request) {
    return false;
  }
  const auto reply = Notify(BrowserNotifyCode::kBeforeResourceLoad, request->GetURL(), 0);
  return reply.has_value() && *reply != 0;
}

bool SCefBrowser::OnResourceResponse(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, CefRefPtr<browser::CefRequest> request,
                                     CefRefPtr<browser::CefResponse>) {
  if (IsNetHookOn() && request) {
    Notify(BrowserNotifyCode::kResourceResponse, request->GetURL(), 0);
  }
  return false;
}

// ---- Page queries ----

bool SCefBrowser::OnQuery(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame> frame, std::int64_t,
                          const browser::CefString& request, bool,
                          CefRefPtr<browser::CefMessageRouterBrowserSide::Callback> callback) {
  EventCefQuery event(this, os::Utf8ToWide(request), frame ? frame->GetSecurityOrigin() : std::string("null"));
  event.deferrer = [callback] {
    return [callback](const std::wstring& response, int errorCode) { Answer(callback, response, errorCode); };
  };
  FireEvent(event);
  if (!event.isDeferred) {
    Answer(callback, event.response.value_or(std::wstring()), event.errorCode);
  }
  return true;
}

void SCefBrowser::Answer(const CefRefPtr<browser::CefMessageRouterBrowserSide::Callback>& callback,
                         const std::wstring& response, int errorCode) {
  if (!callback) {
    return;
  }
  const std::string text = os::WideToUtf8(response);
  if (errorCode != 0) {
    callback->Failure(errorCode, text);
  } else {
    callback->Success(text);
  }
}

void SCefBrowser::OnQueryCanceled(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, std::int64_t) {}

bool SCefBrowser::OnProcessMessageReceived(CefRefPtr<CefBrowser>, browser::cef_process_id_t,
                                           CefRefPtr<browser::CefProcessMessage>) {
  return true;
}

}  // namespace controls
