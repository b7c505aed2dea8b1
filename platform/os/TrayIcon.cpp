#include "TrayIcon.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cassert>
#include <iterator>

#include "TextConversion.h"
#include "WindowApi.h"
#include "X11Property.h"
#include "X11Window.h"

namespace os {

namespace {

// The size the icon's window starts with and asks for at least: trays that
// size icons by their request (GtkSocket's) would otherwise make it 1 wide.
constexpr int kInitialSide = 22;
// Larger windows are painted in their top left corner only.
constexpr int kMaxPaintSide = 512;

constexpr long kSystemTrayRequestDock = 0;
// _XEMBED_INFO: protocol version 0, and the flag asking the embedder to map us.
constexpr long kXEmbedVersion = 0;
constexpr long kXEmbedMapped = 1;

// What the notify window hears of, as the lParam of the callback message.
constexpr UINT kMouseNotices[] = {WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_LBUTTONUP, WM_RBUTTONDOWN,
                                  WM_RBUTTONUP, WM_MBUTTONDOWN, WM_MBUTTONUP};

bool IsMouseNotice(UINT message) {
  return std::find(std::begin(kMouseNotices), std::end(kMouseNotices), message) != std::end(kMouseNotices);
}

// The mean of a block of premultiplied pixels, channel by channel.
std::uint32_t Average(const std::vector<std::uint32_t>& pixels, int stride, const RECT& block) {
  std::uint64_t sums[4] = {};
  for (int y = block.top; y < block.bottom; ++y) {
    for (int x = block.left; x < block.right; ++x) {
      const std::uint32_t pixel = pixels[static_cast<std::size_t>(y * stride + x)];
      for (int channel = 0; channel < 4; ++channel) {
        sums[channel] += (pixel >> (8 * channel)) & 0xFF;
      }
    }
  }
  const auto count = static_cast<std::uint64_t>(block.Width() * block.Height());
  std::uint32_t mean = 0;
  for (int channel = 0; channel < 4; ++channel) {
    mean |= static_cast<std::uint32_t>(sums[channel] / count) << (8 * channel);
  }
  return mean;
}

// The source rows (or columns) that destination row `index` of `length` covers.
std::pair<int, int> SourceSpan(int index, int length, int sourceLength) {
  const int first = index * sourceLength / length;
  return {first, std::max(first + 1, (index + 1) * sourceLength / length)};
}

// The picture scaled to fit `area` (box filter, aspect kept), centred on
// transparency; all transparent for an empty picture.
std::vector<std::uint32_t> FitInto(int width, int height, const std::vector<std::uint32_t>& pixels, SIZE area) {
  std::vector<std::uint32_t> fitted(static_cast<std::size_t>(area.cx * area.cy), 0);
  if (pixels.empty()) {
    return fitted;
  }
  SIZE scaled = area;
  if (width * area.cy > area.cx * height) {
    scaled.cy = std::max(1, height * area.cx / width);
  } else {
    scaled.cx = std::max(1, width * area.cy / height);
  }
  const int left = (area.cx - scaled.cx) / 2;
  const int top = (area.cy - scaled.cy) / 2;
  for (int y = 0; y < scaled.cy; ++y) {
    const auto [sourceTop, sourceBottom] = SourceSpan(y, scaled.cy, height);
    for (int x = 0; x < scaled.cx; ++x) {
      const auto [sourceLeft, sourceRight] = SourceSpan(x, scaled.cx, width);
      fitted[static_cast<std::size_t>((top + y) * area.cx + left + x)] =
          Average(pixels, width, {sourceLeft, sourceTop, sourceRight, sourceBottom});
    }
  }
  return fitted;
}

// Pixels at least this opaque are drawn, the others leave the tray's
// background: without a visual with alpha, X can only draw or not draw.
constexpr std::uint32_t kOpaqueAlpha = 128;

bool IsOpaque(std::uint32_t pixel) { return pixel >> 24 >= kOpaqueAlpha; }

// A premultiplied pixel as drawn without alpha: its colour at full opacity,
// or nothing (transparent) when it is not opaque enough.
std::uint32_t WithoutAlpha(std::uint32_t pixel) {
  if (!IsOpaque(pixel)) {
    return 0;
  }
  const std::uint32_t alpha = pixel >> 24;
  std::uint32_t result = 0xFF000000;
  for (int shift = 0; shift < 24; shift += 8) {
    result |= std::min<std::uint32_t>(((pixel >> shift) & 0xFF) * 255 / alpha, 255) << shift;
  }
  return result;
}

// Draws the runs of opaque pixels in each row, and nothing else.
void PutOpaqueRuns(X11Window& window, const std::vector<std::uint32_t>& pixels, SIZE size) {
  const auto* data = reinterpret_cast<const unsigned char*>(pixels.data());
  for (int y = 0; y < size.cy; ++y) {
    const auto row = pixels.begin() + y * size.cx;
    const auto rowEnd = row + size.cx;
    for (auto run = std::find_if(row, rowEnd, IsOpaque); run != rowEnd;) {
      const auto runEnd = std::find_if_not(run, rowEnd, IsOpaque);
      window.PutImage(data, size.cx * 4, {static_cast<int>(run - row), y, static_cast<int>(runEnd - row), y + 1});
      run = std::find_if(runEnd, rowEnd, IsOpaque);
    }
  }
}

}  // namespace

std::unique_ptr<TrayIcon> TrayIcon::Create(X11Display& display, HWND notify, UINT callbackMessage, UINT iconId) {
  assert(X11Display::Current() == &display && "loop thread only");
  return std::unique_ptr<TrayIcon>(new TrayIcon(display, notify, callbackMessage, iconId));
}

TrayIcon::TrayIcon(X11Display& display, HWND notify, UINT callbackMessage, UINT iconId)
    : display_(display),
      notify_(notify),
      callbackMessage_(callbackMessage),
      iconId_(iconId),
      selection_(display.AtomOf("_NET_SYSTEM_TRAY_S" + std::to_string(DefaultScreen(display.Connection())))) {}

TrayIcon::~TrayIcon() { Remove(); }

bool TrayIcon::SetImage(int width, int height, std::vector<std::uint32_t> premultipliedArgb) {
  if (width < 1 || height < 1 || width > kMaxImageSide || height > kMaxImageSide ||
      premultipliedArgb.size() != static_cast<std::size_t>(width * height)) {
    return false;
  }
  picture_ = {width, height, std::move(premultipliedArgb)};
  Paint();
  return true;
}

void TrayIcon::SetTip(std::wstring tip) {
  tip.resize(std::min(tip.size(), kMaxTipLength));
  tip_ = std::move(tip);
  if (icon_ != nullptr) {
    icon_->SetTitle(WideToUtf8(tip_));
  }
}

bool TrayIcon::Add() {
  assert(X11Display::Current() == &display_ && "loop thread only");
  if (isAdded_) {
    return true;
  }
  isAdded_ = true;
  // New trays announce themselves to the root window's structure listeners.
  rootListener_ =
      display_.AddRootListener(StructureNotifyMask, [this](const _XEvent& event) { OnRootEvent(event); });
  if (!FollowManager()) {
    Remove();
    return false;
  }
  return true;
}

void TrayIcon::Remove() {
  assert(X11Display::Current() == &display_ && "loop thread only");
  if (!isAdded_) {
    return;
  }
  isAdded_ = false;
  display_.RemoveRootListener(rootListener_);
  StopWatchingManager();
  // The tray drops an embedded window that goes away.
  icon_.reset();
  display_.Flush();
}

bool TrayIcon::IsInTray() const { return icon_ != nullptr && IsWindowVisible(icon_->Handle()); }

HWND TrayIcon::Handle() const { return icon_ == nullptr ? 0 : icon_->Handle(); }

bool TrayIcon::FollowManager() {
  const XWindowId manager = WatchCurrentManager();
  if (manager == manager_) {
    return true;
  }
  StopWatchingManager();
  icon_.reset();
  if (manager == None) {
    return true;
  }
  manager_ = manager;
  display_.SetForeignHandler(manager_, [this](const _XEvent& event) { OnManagerEvent(event); });
  return Dock();
}

XWindowId TrayIcon::WatchCurrentManager() {
  ::Display* connection = display_.Connection();
  // Grabbed so the owner cannot go between the lookup and our listening for
  // its end, which would leave us waiting for news that never come.
  XGrabServer(connection);
  const ::Window owner = XGetSelectionOwner(connection, selection_);
  if (owner != None) {
    XSelectInput(connection, owner, StructureNotifyMask);
  }
  XUngrabServer(connection);
  display_.Flush();
  return owner;
}

void TrayIcon::StopWatchingManager() {
  if (manager_ != None) {
    display_.ClearForeignHandler(manager_);
    XSelectInput(display_.Connection(), manager_, NoEventMask);
    manager_ = None;
  }
}

bool TrayIcon::Dock() {
  isArgb_ = IsArgbVisual(ManagerVisual()) && display_.HasArgbVisual();
  icon_ =
      X11Window::Create(display_, {0, 0, kInitialSide, kInitialSide}, {.translucent = isArgb_}, WideToUtf8(tip_),
                        [this](HWND, UINT message, WPARAM, LPARAM lParam) { return OnIconMessage(message, lParam); });
  if (icon_ == nullptr) {
    return false;
  }
  size_ = {kInitialSide, kInitialSide};
  PrepareForEmbedding();
  return RequestDock();
}

unsigned long TrayIcon::ManagerVisual() const {
  const X11Property value =
      ReadX11Property(display_.Connection(), manager_, display_.AtomOf("_NET_SYSTEM_TRAY_VISUAL"), XA_VISUALID, 1);
  const bool isRead = value.type == XA_VISUALID && value.format == 32 && value.count == 1;
  return isRead ? *reinterpret_cast<const unsigned long*>(value.data.get()) : 0;
}

bool TrayIcon::IsArgbVisual(unsigned long visual) const {
  XVisualInfo wanted{};
  wanted.visualid = visual;
  int count = 0;
  XVisualInfo* info = XGetVisualInfo(display_.Connection(), VisualIDMask, &wanted, &count);
  const bool isArgb = info != nullptr && count > 0 && info->depth == 32;
  if (info != nullptr) {
    XFree(info);
  }
  return isArgb;
}

void TrayIcon::PrepareForEmbedding() {
  ::Display* connection = display_.Connection();
  const auto window = static_cast<::Window>(icon_->Handle());
  if (!isArgb_) {
    // The tray's background, for the parts of the picture Paint() leaves out.
    XSetWindowBackgroundPixmap(connection, window, ParentRelative);
  }
  XSizeHints hints{};
  hints.flags = PMinSize;
  hints.min_width = kInitialSide;
  hints.min_height = kInitialSide;
  XSetWMNormalHints(connection, window, &hints);
  const long embedInfo[] = {kXEmbedVersion, kXEmbedMapped};
  const Atom property = display_.AtomOf("_XEMBED_INFO");
  XChangeProperty(connection, window, property, property, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(embedInfo), static_cast<int>(std::size(embedInfo)));
}

bool TrayIcon::RequestDock() {
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = manager_;
  request.xclient.message_type = display_.AtomOf("_NET_SYSTEM_TRAY_OPCODE");
  request.xclient.format = 32;
  request.xclient.data.l[0] = CurrentTime;
  request.xclient.data.l[1] = kSystemTrayRequestDock;
  request.xclient.data.l[2] = static_cast<long>(icon_->Handle());
  const bool isSent = XSendEvent(display_.Connection(), manager_, False, NoEventMask, &request) != 0;
  display_.Flush();
  return isSent;
}

void TrayIcon::OnRootEvent(const _XEvent& event) {
  // A new tray's MANAGER message: time, selection, the tray's window.
  if (event.type == ClientMessage && event.xclient.message_type == display_.AtomOf("MANAGER") &&
      static_cast<XAtom>(event.xclient.data.l[1]) == selection_) {
    FollowManager();
  }
}

void TrayIcon::OnManagerEvent(const _XEvent& event) {
  if (event.type != DestroyNotify) {
    return;
  }
  // Gone, so there is nothing left to stop listening to.
  display_.ClearForeignHandler(manager_);
  manager_ = None;
  icon_.reset();
  FollowManager();
}

LRESULT TrayIcon::OnIconMessage(UINT message, LPARAM lParam) {
  if (IsMouseNotice(message)) {
    PostMessage(notify_, callbackMessage_, iconId_, static_cast<LPARAM>(message));
  } else if (message == WM_SIZE) {
    // The following exposure repaints.
    size_ = {std::min(GET_X_LPARAM(lParam), kMaxPaintSide), std::min(GET_Y_LPARAM(lParam), kMaxPaintSide)};
  } else if (message == WM_PAINT) {
    Paint();
  }
  return 0;
}

void TrayIcon::Paint() {
  if (!IsInTray() || size_.cx < 1 || size_.cy < 1) {
    return;
  }
  std::vector<std::uint32_t> pixels = FitInto(picture_.width, picture_.height, picture_.pixels, size_);
  if (isArgb_) {
    icon_->PutImage(reinterpret_cast<const unsigned char*>(pixels.data()), size_.cx * 4, {0, 0, size_.cx, size_.cy});
    return;
  }
  // The ParentRelative background shows wherever nothing is drawn.
  XClearWindow(display_.Connection(), static_cast<::Window>(icon_->Handle()));
  std::transform(pixels.begin(), pixels.end(), pixels.begin(), WithoutAlpha);
  PutOpaqueRuns(*icon_, pixels, size_);
  display_.Flush();
}

}  // namespace os
