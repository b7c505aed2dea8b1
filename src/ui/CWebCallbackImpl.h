#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "SWindow.h"
#include "WindowTypes.h"

namespace ui {

// The receiver of a browser control's notifications (UM_BROWSER_NOTIFY):
// routes each to a handler below, opens pop-ups in the desktop's browser,
// and, once registered, hides the browser while the first page loads.
// A host window derives from it, calls Attach with its browser control and
// hands every UM_BROWSER_NOTIFY record to Dispatch.
//
// The loading rule: the first accepted load request (and the first after a
// refused one) hides the browser and reports OnLoadingChanged(true); the end
// of a load that no handler took shows it again as it was and reports
// OnLoadingChanged(false). Later loads leave the browser's visibility to the
// host, which hides and shows its own parts.
//
// UI thread only. Addresses and arguments are narrow texts in the process
// locale, valid only during the call.
class CWebCallbackImpl {
 public:
  virtual ~CWebCallbackImpl() = default;

  // Registers `control` as the browser when it is a "CefBrowser": it will
  // notify `host`, and loads hide it as described above.
  void Attach(toolkit::SWindow* control, os::HWND host);
  // Asks the browser to load; false when none is registered or it refuses.
  bool LoadUrl(const wchar_t* address);
  bool LoadBlank();
  // One notification; its value is the message's result.
  std::int32_t Dispatch(std::int32_t kind, const char* text, std::int32_t value);

 protected:
  // Opens http and https addresses in the desktop's browser, at most one
  // each kPopupInterval (a page cannot flood the desktop with windows);
  // always false, so the control drops its own pop-up.
  virtual bool OnPopup(const char* address);
  // True lets the navigation go on.
  virtual bool OnBeforeBrowse(std::int32_t transition, const char* address);
  virtual void OnAddressChange(const char* address);
  // A main-frame load ended with another status than 200; set *handled to
  // keep the loading state on.
  virtual void OnLoadError(const char* address, std::int32_t httpStatus, std::int32_t reserved, bool* handled);
  virtual void OnLoadOk(const char* address, bool* handled);
  // True cancels the request.
  virtual bool OnBeforeResourceLoad(const char* address);
  virtual void OnResourceResponse(const char* address, std::int32_t, std::int32_t);
  virtual void OnClose();
  virtual void OnLoadingChanged(bool isLoading);
  virtual void OnCommand(std::int32_t, std::int32_t, std::int32_t, std::int32_t number, const char* argument);

 private:
  bool AfterLoadRequest(bool isAccepted);
  void OnLoadEnd(const char* address, std::int32_t httpStatus);
  void BeginLoading();
  void EndLoading();

  static constexpr auto kPopupInterval = std::chrono::seconds{1};

  toolkit::SWindow* browser_ = nullptr;
  std::optional<std::chrono::steady_clock::time_point> lastPopup_;
  bool busy_ = false;
  bool hideWhileLoading_ = false;
  bool wasBrowserVisible_ = false;
};

}  // namespace ui
