#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Geometry.h"
#include "WindowTypes.h"
#include "X11Display.h"

namespace os {

class X11Window;

// The program's icon in the notification area (the freedesktop system tray,
// with the icon's window embedded through XEmbed). Mouse input on the icon
// reaches `notify` as Shell_NotifyIcon's callback would:
// PostMessage(notify, callbackMessage, iconId, WM_LBUTTONDOWN) and so on for
// WM_MOUSEMOVE and WM_[LMR]BUTTON{DOWN,UP}.
//
//   auto icon = TrayIcon::Create(*display, hwnd, kTrayMessage, 100);
//   icon->SetImage(16, 16, pixels);
//   icon->SetTip(L"Emberwatch");
//   icon->Add();  // docks now, or as soon as a tray appears
//
// While added, the icon docks again by itself whenever a new tray takes the
// screen (its manager announces itself, or the old one goes away): the
// "TaskbarCreated" re-add of Windows happens here, unseen by the caller.
// Each dock creates a fresh icon window, in the visual the tray asks for.
//
// Loop thread only (the thread of `display`), which must outlive the icon.
// One tray icon per display: it watches the root window while added.
class TrayIcon {
 public:
  static constexpr std::size_t kMaxTipLength = 127;

  // The icon starts removed, with no picture and no tip.
  static std::unique_ptr<TrayIcon> Create(X11Display& display, HWND notify, UINT callbackMessage, UINT iconId);
  // Removes the icon.
  ~TrayIcon();
  TrayIcon(const TrayIcon&) = delete;
  TrayIcon& operator=(const TrayIcon&) = delete;

  // The picture, premultiplied ARGB rows top down, drawn scaled to fit the
  // space the tray gives the icon (box filter, aspect kept). Trays without a
  // visual with alpha get its at least half opaque pixels, drawn opaque, over
  // their own background. False (and the picture unchanged) unless both
  // sides are 1..kMaxImageSide and there are width * height pixels.
  static constexpr int kMaxImageSide = 256;
  bool SetImage(int width, int height, std::vector<std::uint32_t> premultipliedArgb);
  // Keeps the first kMaxTipLength characters; they name the icon's window
  // (tooltips are drawn by the caller, which reads them back from Tip()).
  void SetTip(std::wstring tip);
  const std::wstring& Tip() const { return tip_; }

  // Docks into the screen's tray, or waits for one when there is none.
  // False when the icon's window cannot be made; the icon then stays removed.
  // Adding an added icon does nothing.
  bool Add();
  // Takes the icon out of the tray and stops waiting for one.
  void Remove();
  bool IsAdded() const { return isAdded_; }
  // Whether a tray has embedded the icon and the server has shown it.
  bool IsInTray() const;
  // The icon's window while docked (a new one each time), else 0.
  HWND Handle() const;

 private:
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
  };

  TrayIcon(X11Display& display, HWND notify, UINT callbackMessage, UINT iconId);
  // Docks into the selection owner's tray unless already there; false when
  // docking failed.
  bool FollowManager();
  // The selection owner, whose destruction is then reported to us; 0 without one.
  XWindowId WatchCurrentManager();
  void StopWatchingManager();
  // Makes a new icon window and asks the manager to embed it.
  bool Dock();
  // The visual the manager asks icons to use; 0 when it names none.
  unsigned long ManagerVisual() const;
  bool IsArgbVisual(unsigned long visual) const;
  void PrepareForEmbedding();
  bool RequestDock();
  void OnRootEvent(const _XEvent& event);
  void OnManagerEvent(const _XEvent& event);
  LRESULT OnIconMessage(UINT message, LPARAM lParam);
  void Paint();

  X11Display& display_;
  HWND notify_;
  UINT callbackMessage_;
  UINT iconId_;
  XAtom selection_;
  Picture picture_;
  std::wstring tip_;
  bool isAdded_ = false;
  int rootListener_ = 0;  // while added
  XWindowId manager_ = 0;
  std::unique_ptr<X11Window> icon_;
  bool isArgb_ = false;
  SIZE size_;
};

}  // namespace os
