#include "SWebViewHandler.h"

#include <cstdio>
#include <string_view>

#include "DesktopWindows.h"
#include "ErrorPages.h"
#include "InputMethod.h"
#include "MainContext.h"
#include "MessageLoop.h"
#include "RotatingLog.h"
#include "TextConversion.h"
#include "WindowApi.h"

namespace cef {

namespace {

constexpr std::int64_t kMaxStorageQuota = 20 * 1024 * 1024;
constexpr int kEscapeCharacter = 27;
constexpr int kF12Character = 0x7B;
constexpr int kF11Character = 0x7A;
// An overlapped pop-up window with clipping, shown at once.
constexpr std::uint32_t kDevToolsStyle = 0x16CF0000;

// The value a key event carries as its character: the key code of a key
// press, the typed character of a character event.
int CharacterValue(const browser::CefKeyEvent& event) {
  return event.type == browser::KEYEVENT_CHAR && event.character != 0 ? event.character : event.windows_key_code;
}

bool IsShiftDown() { return os::GetKeyState(os::VK_SHIFT) < 0; }

}  // namespace

SWebViewHandler::SWebViewHandler() {
  if (MainContext* context = MainContext::Get()) {
    consoleLog_ = std::make_unique<os::RotatingLog>(context->ConsoleLogFilePath());
  }
}

SWebViewHandler::~SWebViewHandler() = default;

bool SWebViewHandler::CreateBrowser(os::HWND parent) {
  if (browser_) {
    return true;
  }
  browser::CefWindowInfo windowInfo;
  windowInfo.SetAsWindowless(parent);
  return browser::CefBrowserHost::CreateBrowser(windowInfo, shared_from_this(), "", browser::CefBrowserSettings{});
}

void SWebViewHandler::CloseBrowser(bool forceClose) {
  if (!browser::CefCurrentlyOnUIThread()) {
    browser::CefPostTask([self = shared_from_this(), forceClose] { self->CloseBrowser(forceClose); });
    return;
  }
  if (browser_) {
    browser_->GetHost()->CloseBrowser(forceClose);
  }
}

void SWebViewHandler::SetQueryHandler(MessageHandler* handler) {
  if (router_ && queryHandler_ != nullptr) {
    router_->RemoveHandler(queryHandler_);
  }
  queryHandler_ = handler;
  if (router_ && handler != nullptr) {
    router_->AddHandler(handler, false);
  }
}

bool SWebViewHandler::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, browser::cef_process_id_t sourceProcess,
                                               CefRefPtr<browser::CefProcessMessage> message) {
  if (router_ && router_->OnProcessMessageReceived(browser, sourceProcess, message)) {
    return true;
  }
  if (queryHandler_ != nullptr) {
    queryHandler_->OnProcessMessageReceived(browser, sourceProcess, message);
  }
  return true;
}

bool SWebViewHandler::GetRootScreenRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  OsrDelegate* delegate = delegate_;
  return delegate != nullptr && delegate->GetRootScreenRect(browser, rect);
}

bool SWebViewHandler::GetViewRect(CefRefPtr<CefBrowser> browser, CefRect& rect) {
  OsrDelegate* delegate = delegate_;
  return delegate != nullptr && delegate->GetViewRect(browser, rect);
}

bool SWebViewHandler::GetScreenPoint(CefRefPtr<CefBrowser> browser, int viewX, int viewY, int& screenX,
                                     int& screenY) {
  OsrDelegate* delegate = delegate_;
  return delegate != nullptr && delegate->GetScreenPoint(browser, viewX, viewY, screenX, screenY);
}

bool SWebViewHandler::GetScreenInfo(CefRefPtr<CefBrowser> browser, browser::CefScreenInfo& screenInfo) {
  OsrDelegate* delegate = delegate_;
  return delegate != nullptr && delegate->GetScreenInfo(browser, screenInfo);
}

void SWebViewHandler::OnPopupShow(CefRefPtr<CefBrowser> browser, bool show) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnPopupShow(browser, show);
  }
}

void SWebViewHandler::OnPopupSize(CefRefPtr<CefBrowser> browser, const CefRect& rect) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnPopupSize(browser, rect);
  }
}

void SWebViewHandler::OnPaint(CefRefPtr<CefBrowser> browser, browser::cef_paint_element_type_t type,
                              const browser::RectList& dirtyRects, const void* buffer, int width, int height) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnPaint(browser, type, dirtyRects, buffer, width, height);
  }
}

void SWebViewHandler::OnCursorChange(CefRefPtr<CefBrowser> browser, browser::cef_cursor_type_t type) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnCursorChange(browser, type);
  }
}

bool SWebViewHandler::StartDragging(CefRefPtr<CefBrowser>) { return false; }

void SWebViewHandler::UpdateDragCursor(CefRefPtr<CefBrowser> browser) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->UpdateDragCursor(browser);
  }
}

void SWebViewHandler::OnImeCompositionRangeChanged(CefRefPtr<CefBrowser> browser, const browser::CefRange& selectedRange,
                                                   const browser::RectList& characterBounds) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnImeCompositionRangeChanged(browser, selectedRange, characterBounds);
  }
}

void SWebViewHandler::OnAddressChange(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                      const CefString& url) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnAddressChange(browser, frame, url);
  }
}

bool SWebViewHandler::OnConsoleMessage(CefRefPtr<CefBrowser>, const CefString& message, const CefString& source,
                                       int line) {
  // Bounded while running: a page that floods its console fills one file
  // and its ".1", no more.
  if (consoleLog_) {
    consoleLog_->Append("Message: " + message + "\r\nSource: " + source + "\r\nLine: " + std::to_string(line) +
                        "\r\n-----------------------\r\n");
  }
  return false;
}

bool SWebViewHandler::OnPreKeyEvent(CefRefPtr<CefBrowser> browser, const browser::CefKeyEvent& event, bool*) {
  if (!isPageLoaded_) {
    return false;
  }
  const int character = CharacterValue(event);
  if (character == kEscapeCharacter) {
    // Escape closes the dialog that holds the page, not something in the page.
    const auto desktop = os::DesktopWindows::Open();
    const os::HWND parent = desktop ? desktop->GetOwner(browser->GetHost()->GetWindowHandle()) : 0;
    os::PostMessage(parent, os::WM_KEYDOWN, os::VK_ESCAPE, 0);
    return true;
  }
  if (IsShiftDown() && character == kF12Character) {
    ShowDevTools();
  } else if (IsShiftDown() && character == kF11Character) {
    if (const auto frame = browser->GetMainFrame()) {
      frame->ViewSource();
    }
  }
  return false;
}

void SWebViewHandler::ShowDevTools() {
  if (!browser_) {
    return;
  }
  const auto host = browser_->GetHost();
  browser::CefWindowInfo windowInfo;
  windowInfo.parent_window = host->GetWindowHandle();
  windowInfo.window_name = "DevTools";
  windowInfo.style = kDevToolsStyle;
  host->ShowDevTools(windowInfo, shared_from_this(), browser::CefBrowserSettings{});
}

bool SWebViewHandler::OnBeforePopup(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                    const CefString& targetUrl, const CefString& targetFrameName,
                                    browser::cef_window_open_disposition_t disposition, bool userGesture) {
  OsrDelegate* delegate = delegate_;
  return delegate == nullptr ||
         delegate->OnBeforePopup(browser, frame, targetUrl, targetFrameName, disposition, userGesture);
}

void SWebViewHandler::OnAfterCreated(CefRefPtr<CefBrowser> browser) {
  ++browserCount_;
  if (!router_) {
    router_ = browser::CefMessageRouterBrowserSide::Create(browser::CefMessageRouterConfig{});
    if (router_ && queryHandler_ != nullptr) {
      router_->AddHandler(queryHandler_, false);
    }
  }
  browser_ = browser;
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnAfterCreated(browser);
  }
}

bool SWebViewHandler::DoClose(CefRefPtr<CefBrowser>) { return false; }

void SWebViewHandler::OnBeforeClose(CefRefPtr<CefBrowser> browser) {
  if (router_) {
    router_->OnBeforeClose(browser);
  }
  if (--browserCount_ == 0 && router_) {
    if (queryHandler_ != nullptr) {
      router_->RemoveHandler(queryHandler_);
    }
    router_.reset();
  }
  if (browser_ && browser_->IsSame(browser)) {
    browser_.reset();
  }
}

void SWebViewHandler::OnLoadStart(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                  browser::cef_transition_type_t) {
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnLoadStart(browser, frame);
  }
}

void SWebViewHandler::OnLoadEnd(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame, int httpStatusCode) {
  isPageLoaded_ = true;
  if (OsrDelegate* delegate = delegate_) {
    delegate->OnLoadEnd(browser, frame, httpStatusCode);
  }
}

bool SWebViewHandler::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                     CefRefPtr<CefRequest> request, bool isRedirect) {
  if (router_) {
    router_->OnBeforeBrowse(browser, frame);
  }
  OsrDelegate* delegate = delegate_;
  return delegate != nullptr && delegate->OnBeforeBrowse(browser, frame, request, isRedirect);
}

bool SWebViewHandler::OnOpenURLFromTab(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                       browser::cef_window_open_disposition_t disposition, bool) {
  return disposition == browser::WOD_NEW_FOREGROUND_TAB || disposition == browser::WOD_NEW_BACKGROUND_TAB;
}

browser::cef_return_value_t SWebViewHandler::OnBeforeResourceLoad(CefRefPtr<CefBrowser> browser,
                                                              CefRefPtr<CefFrame> frame,
                                                              CefRefPtr<CefRequest> request,
                                                              CefRefPtr<browser::CefRequestCallback>) {
  return CallDelegateOffUi([&](OsrDelegate& delegate) { return delegate.OnBeforeResourceLoad(browser, frame, request); })
             ? browser::RV_CANCEL
             : browser::RV_CONTINUE;
}

bool SWebViewHandler::OnResourceResponse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame,
                                         CefRefPtr<CefRequest> request, CefRefPtr<browser::CefResponse> response) {
  return CallDelegateOffUi(
      [&](OsrDelegate& delegate) { return delegate.OnResourceResponse(browser, frame, request, response); });
}

void SWebViewHandler::SetDelegate(OsrDelegate* delegate) {
  {
    std::lock_guard lock(ioMutex_);
    delegate_ = delegate;
  }
  if (delegate == nullptr) {
    WaitForDelegateCalls();
  }
}

template <typename Call>
bool SWebViewHandler::CallDelegateOffUi(const Call& call) {
  OsrDelegate* delegate = nullptr;
  {
    std::lock_guard lock(ioMutex_);
    delegate = delegate_;
    if (delegate == nullptr) {
      return false;
    }
    ++ioCallsInside_;
  }
  const bool result = call(*delegate);
  bool isLast = false;
  {
    std::lock_guard lock(ioMutex_);
    isLast = --ioCallsInside_ == 0;
  }
  if (isLast) {
    browser::CefPostTask([] {});  // wakes a UI thread waiting in SetDelegate
  }
  return result;
}

void SWebViewHandler::WaitForDelegateCalls() {
  const auto isClear = [this] {
    std::lock_guard lock(ioMutex_);
    return ioCallsInside_ == 0;
  };
  if (isClear()) {
    return;
  }
  if (os::MessageLoop* loop = os::MessageLoop::Current()) {
    loop->RunUntil(isClear);
  }
}

bool SWebViewHandler::OnQuotaRequest(CefRefPtr<CefBrowser>, const CefString&, std::int64_t newSize,
                                     CefRefPtr<browser::CefRequestCallback> callback) {
  callback->Continue(newSize <= kMaxStorageQuota);
  return true;
}

void SWebViewHandler::OnProtocolExecution(CefRefPtr<CefBrowser>, const CefString& url, bool& allowOsExecution) {
  if (url.starts_with("spotify:")) {
    allowOsExecution = true;
  }
}

bool SWebViewHandler::OnCertificateError(CefRefPtr<CefBrowser> browser, browser::cef_errorcode_t error,
                                         const CefString& requestUrl, CefRefPtr<browser::CefSSLInfo> sslInfo,
                                         CefRefPtr<browser::CefRequestCallback>) {
  const std::string details = sslInfo ? CertificateInfoText(*sslInfo) : std::string();
  if (const auto frame = browser->GetMainFrame()) {
    frame->LoadURL(HtmlDataAddress(ErrorPageHtml(requestUrl, error, details)));
  }
  return false;
}

void SWebViewHandler::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser, browser::cef_termination_status_t) {
  if (router_) {
    router_->OnRenderProcessTerminated(browser);
  }
  RecoverFromRendererCrash(browser);
}

void SWebViewHandler::RecoverFromRendererCrash(CefRefPtr<CefBrowser> browser) {
  MainContext* context = MainContext::Get();
  const std::string startPage = context != nullptr ? context->StartPageUrl() : std::string();
  if (startPage.empty() || startPage == "chrome://crash") {
    return;
  }
  const auto frame = browser->GetMainFrame();
  const std::string address = frame ? frame->GetURL() : std::string();
  if (address.empty() || os::AsciiLower(address).starts_with(os::AsciiLower(startPage))) {
    return;
  }
  frame->LoadURL(startPage);
}

}  // namespace cef
