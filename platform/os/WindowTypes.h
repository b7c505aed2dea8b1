#pragma once

#include <cstdint>
#include <functional>

namespace os {

// A window handle. X11 windows (ours and foreign ones) use their X11 id,
// which fits in 32 bits; message-only windows get handles from 2^32 up, so
// the two spaces never meet. 0 is no window.
using HWND = std::uint64_t;
using UINT = std::uint32_t;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

constexpr UINT WM_DESTROY = 0x0002;
constexpr UINT WM_CLOSE = 0x0010;
constexpr UINT WM_QUIT = 0x0012;
constexpr UINT WM_TIMER = 0x0113;
constexpr UINT WM_USER = 0x0400;

constexpr int SW_HIDE = 0;
constexpr int SW_SHOW = 5;

// Receives every message of one window on the thread that owns the window.
using WindowProc = std::function<LRESULT(HWND, UINT, WPARAM, LPARAM)>;

}  // namespace os
