#pragma once

#include <cstdint>

#include "WindowTypes.h"

namespace controls {

// Messages a host dialog sends to a browser control (SWindow::SSendMessage).
// wParam: narrow address (process locale) or 0; lParam: wide address
// (const wchar_t*) used when wParam is 0. 1 when an address was given.
constexpr os::UINT kBrowserLoadUrl = os::WM_USER + 1;
// wParam: the notify window; lParam: the notify id. 1.
constexpr os::UINT kBrowserSetNotify = os::WM_USER + 2;
// 1 when a browser was there to stop.
constexpr os::UINT kBrowserStopLoad = os::WM_USER + 3;
// lParam: const char* const* pointing at a narrow script (process locale).
// 1 when the script ran.
constexpr os::UINT kBrowserRunScript = os::WM_USER + 4;

// Sent (synchronously) to the notify window: wParam points at the whole
// BrowserNotifyRecord, lParam at its `detail`.
constexpr os::UINT UM_BROWSER_NOTIFY = os::WM_USER + 2;

enum class BrowserNotifyCode : std::int32_t {
  kPopup = 1,               // reply non-zero: the pop-up opens
  kBeforeBrowse = 2,        // value: transition type; reply non-zero: navigation continues
  kAddressChange = 3,       // reply unused
  kLoadEnd = 4,             // value: HTTP status; reply unused
  kBeforeResourceLoad = 5,  // reply non-zero: the request is cancelled
  kResourceResponse = 6,    // reply unused
  // Understood by the receivers, sent by no control of ours.
  kClose = 7,
  kCommand = 8,  // value: command number; text: its argument
};

struct BrowserNotifyDetail {
  const char* text;  // narrow, process locale; valid only during the call
  std::int32_t value;
};

struct BrowserNotifyRecord {
  std::int32_t code;
  std::int32_t id;
  BrowserNotifyDetail detail;
};

}  // namespace controls
