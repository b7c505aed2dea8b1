#pragma once

#include <cstdint>
#include <functional>

#include "WindowTypes.h"

namespace os {

// The window functions the program calls, over MessageLoop and
// WindowRegistry. Unless noted, they must be called on the thread whose loop
// owns the window (the UI thread).

// A window that only receives messages, owned by the calling thread's loop
// (which must exist). Returns 0 without a loop.
HWND CreateMessageWindow(WindowProc proc);
// Registers a window of the X11 handle space with the calling thread's loop.
bool RegisterWindow(HWND hwnd, WindowProc proc);
// Sends WM_DESTROY, then unregisters the window and kills its timers;
// messages still queued for it are dropped.
bool DestroyWindow(HWND hwnd);

// Any thread.
bool IsWindow(HWND hwnd);
bool IsWindowVisible(HWND hwnd);
// SW_SHOW, SW_SHOWNOACTIVATE, SW_HIDE, SW_MINIMIZE or SW_RESTORE; our X11
// windows are mapped, withdrawn or iconified (visibility then follows the
// server), message-only windows only change their flag. Returns whether the
// window was visible before.
bool ShowWindow(HWND hwnd, int command);

// Any thread, never blocks; false when there is no such window.
bool PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
// Runs `task` on the thread that owns `hwnd`, in turn with its messages,
// unless the window is gone by then (the task is then destroyed unrun).
// Any thread, never blocks; false when there is no such window.
bool PostTask(HWND hwnd, std::function<void()> task);
// Runs `task` on the thread that owns `hwnd` and returns what it returned:
// at once on that thread; from any other, as a posted task (PostTask) the
// caller waits for without bound, so the owner must never be waiting for
// the caller meanwhile. 0 when there is no such window or it goes before
// the task ran (the task then destroyed unrun).
LRESULT SendTask(HWND hwnd, std::function<LRESULT()> task);
// Any thread; waits for the owner's answer (0 when there is no such window).
// From another thread it is a SendTask, and pointers in its parameters
// would cross threads: a worker sends a task carrying its data instead.
LRESULT SendMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// WM_TIMER to `hwnd` every `milliseconds`, wParam = id; false when the
// window is not the calling thread's.
bool SetTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds);
// The same, for a timer that may come up to `toleranceMs` late: it then
// comes with the next other work of the thread instead of waking it alone.
bool SetCoalescableTimer(HWND hwnd, std::uintptr_t id, UINT milliseconds, UINT toleranceMs);
bool KillTimer(HWND hwnd, std::uintptr_t id);

// Ends the calling thread's loop with `exitCode`.
void PostQuitMessage(int exitCode);

}  // namespace os
