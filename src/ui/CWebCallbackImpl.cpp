#include "CWebCallbackImpl.h"

#include "BrowserMessages.h"
#include "ShellOpen.h"
#include "TextConversion.h"

namespace ui {

namespace {

constexpr std::int32_t kStatusOk = 200;
constexpr const char* kBlankAddress = "about:blank";

using controls::BrowserNotifyCode;

}  // namespace

void CWebCallbackImpl::Attach(toolkit::SWindow* control, os::HWND host) {
  if (control == nullptr || !control->IsClass("CefBrowser")) {
    return;
  }
  browser_ = control;
  browser_->SSendMessage(controls::kBrowserSetNotify, static_cast<os::WPARAM>(host), 0);
  hideWhileLoading_ = true;
}

bool CWebCallbackImpl::LoadUrl(const wchar_t* address) {
  return AfterLoadRequest(browser_ != nullptr &&
                          browser_->SSendMessage(controls::kBrowserLoadUrl, 0,
                                                 reinterpret_cast<os::LPARAM>(address)) != 0);
}

bool CWebCallbackImpl::LoadBlank() {
  return AfterLoadRequest(browser_ != nullptr &&
                          browser_->SSendMessage(controls::kBrowserLoadUrl,
                                                 reinterpret_cast<os::WPARAM>(kBlankAddress), 0) != 0);
}

bool CWebCallbackImpl::AfterLoadRequest(bool isAccepted) {
  if (!busy_ && isAccepted) {
    BeginLoading();
  } else if (busy_ && !isAccepted) {
    EndLoading();
  }
  busy_ = isAccepted;
  return isAccepted;
}

std::int32_t CWebCallbackImpl::Dispatch(std::int32_t kind, const char* text, std::int32_t value) {
  const char* address = text != nullptr ? text : "";
  switch (static_cast<BrowserNotifyCode>(kind)) {
    case BrowserNotifyCode::kPopup:
      return OnPopup(address) ? 1 : 0;
    case BrowserNotifyCode::kBeforeBrowse:
      return OnBeforeBrowse(value, address) ? 1 : 0;
    case BrowserNotifyCode::kAddressChange:
      OnAddressChange(address);
      return 0;
    case BrowserNotifyCode::kLoadEnd:
      OnLoadEnd(address, value);
      return 0;
    case BrowserNotifyCode::kBeforeResourceLoad:
      return OnBeforeResourceLoad(address) ? 1 : 0;
    case BrowserNotifyCode::kResourceResponse:
      OnResourceResponse(address, 0, 0);
      return 0;
    case BrowserNotifyCode::kClose:
      OnClose();
      return 0;
    case BrowserNotifyCode::kCommand:
      OnCommand(0, 0, 0, value, address);
      return 0;
  }
  return 0;
}

void CWebCallbackImpl::OnLoadEnd(const char* address, std::int32_t httpStatus) {
  bool handled = false;
  if (httpStatus == kStatusOk) {
    OnLoadOk(address, &handled);
  } else {
    OnLoadError(address, httpStatus, 0, &handled);
  }
  if (!handled) {
    EndLoading();
  }
}

void CWebCallbackImpl::BeginLoading() {
  if (!hideWhileLoading_) {
    return;
  }
  wasBrowserVisible_ = browser_->IsVisible();
  browser_->SetVisible(false);
  OnLoadingChanged(true);
}

void CWebCallbackImpl::EndLoading() {
  if (!hideWhileLoading_) {
    return;
  }
  browser_->SetVisible(wasBrowserVisible_);
  OnLoadingChanged(false);
}

bool CWebCallbackImpl::OnPopup(const char* address) {
  const auto now = std::chrono::steady_clock::now();
  if (lastPopup_ && now - *lastPopup_ < kPopupInterval) {
    return false;
  }
  // Only web addresses leave the program; ShellOpen refuses anything else.
  if (os::ShellOpen(os::WideToUtf8(os::AnsiToWide(address)))) {
    lastPopup_ = now;
  }
  return false;
}

bool CWebCallbackImpl::OnBeforeBrowse(std::int32_t, const char*) { return true; }
void CWebCallbackImpl::OnAddressChange(const char*) {}
void CWebCallbackImpl::OnLoadError(const char*, std::int32_t, std::int32_t, bool*) {}
void CWebCallbackImpl::OnLoadOk(const char*, bool*) {}
bool CWebCallbackImpl::OnBeforeResourceLoad(const char*) { return false; }
void CWebCallbackImpl::OnResourceResponse(const char*, std::int32_t, std::int32_t) {}
void CWebCallbackImpl::OnClose() {}
void CWebCallbackImpl::OnLoadingChanged(bool) {}
void CWebCallbackImpl::OnCommand(std::int32_t, std::int32_t, std::int32_t, std::int32_t, const char*) {}

}  // namespace ui
