#include "DesktopWindows.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <iterator>
#include <mutex>
#include <unordered_set>
#include <utility>

#include "TextConversion.h"
#include "X11Activation.h"
#include "X11ErrorTrap.h"
#include "X11Property.h"

namespace os {

namespace {

// Bounds for what foreign clients put in properties.
constexpr long kMaxPropertyLongs = 65536;
constexpr unsigned long kMaxFrameExtent = 4096;
constexpr unsigned long kNormalState = 1;  // ICCCM WM_STATE
constexpr unsigned long kIconicState = 3;
constexpr unsigned kDoubleClickTimeMs = 500;
constexpr int kDoubleClickSizePx = 4;
// What the scan watches on every listed window: its end, and its WM_CLASS
// (also the properties of the state kept for a candidate).
constexpr long kListedWindowEvents = StructureNotifyMask | PropertyChangeMask;
// The root's changes that change which client windows there are, when no
// window manager lists them.
constexpr long kRootEvents = PropertyChangeMask | SubstructureNotifyMask;
// How many windows of a top-level window's tree are looked through for its
// client: frames hold a few; a program's own tree of many is no frame.
constexpr std::size_t kMaxFrameWindows = 32;

std::optional<::Window> ToX11Id(HWND hwnd) {
  if (hwnd == 0 || hwnd > UINT32_MAX) {
    return std::nullopt;
  }
  return static_cast<::Window>(hwnd);
}

// STRING (and WM_CLASS) is Latin-1: each byte is its own code point.
std::wstring FromLatin1(const std::string& bytes) {
  std::wstring wide;
  for (const char byte : bytes) {
    wide.push_back(static_cast<wchar_t>(static_cast<unsigned char>(byte)));
  }
  return wide;
}

// At most kMaxPropertyLongs of the property of a window that may vanish,
// when it has type `type` (or any type for AnyPropertyType).
X11Property ReadProperty(::Display* display, ::Window window, Atom property, Atom type) {
  X11ErrorTrap trap(display);
  return ReadX11Property(display, window, property, type, kMaxPropertyLongs);
}

RECT Intersection(const RECT& a, const RECT& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

bool IsEmpty(const RECT& rect) { return rect.right <= rect.left || rect.bottom <= rect.top; }

// Squared distance from `point` to the nearest point of `rect` (0 inside).
long long DistanceSquared(const RECT& rect, const POINT& point) {
  const long long dx = point.x < rect.left ? rect.left - point.x : point.x >= rect.right ? point.x - rect.right + 1 : 0;
  const long long dy = point.y < rect.top ? rect.top - point.y : point.y >= rect.bottom ? point.y - rect.bottom + 1 : 0;
  return dx * dx + dy * dy;
}

}  // namespace

struct DesktopWindows::Atoms {
  Atom clientList;
  Atom clientListStacking;
  Atom wmName;
  Atom utf8String;
  Atom wmState;
  Atom netWmState;
  Atom netWmStateHidden;
  Atom frameExtents;
  Atom activeWindow;
  Atom workArea;
  Atom currentDesktop;
};

std::unique_ptr<DesktopWindows> DesktopWindows::Open() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    return nullptr;
  }
  const char* names[] = {"_NET_CLIENT_LIST",     "_NET_CLIENT_LIST_STACKING", "_NET_WM_NAME",
                         "UTF8_STRING",          "WM_STATE",                  "_NET_WM_STATE",
                         "_NET_WM_STATE_HIDDEN", "_NET_FRAME_EXTENTS",        "_NET_ACTIVE_WINDOW",
                         "_NET_WORKAREA",        "_NET_CURRENT_DESKTOP"};
  static_assert(std::size(names) * sizeof(Atom) == sizeof(Atoms), "one name per member, in order");
  Atom values[std::size(names)];
  XInternAtoms(display, const_cast<char**>(names), static_cast<int>(std::size(names)), False, values);
  auto atoms = std::make_unique<Atoms>(Atoms{values[0], values[1], values[2], values[3], values[4], values[5],
                                             values[6], values[7], values[8], values[9], values[10]});
  return std::unique_ptr<DesktopWindows>(new DesktopWindows(display, std::move(atoms)));
}

DesktopWindows::DesktopWindows(::Display* display, std::unique_ptr<Atoms> atoms)
    : display_(display), root_(DefaultRootWindow(display)), atoms_(std::move(atoms)) {}

DesktopWindows::~DesktopWindows() { XCloseDisplay(display_); }

std::optional<std::vector<unsigned long>> DesktopWindows::ReadLongs(::Window window, Atom property, Atom type) {
  const X11Property value = ReadProperty(display_, window, property, type);
  if (value.type != type || value.format != 32) {
    return std::nullopt;
  }
  // Format 32 items arrive as longs, whatever the size of long.
  const auto* items = reinterpret_cast<const unsigned long*>(value.data.get());
  return std::vector<unsigned long>(items, items + value.count);
}

std::optional<std::string> DesktopWindows::ReadBytes(::Window window, Atom property, Atom type, Atom* actualType) {
  const X11Property value = ReadProperty(display_, window, property, type);
  if (value.type == None || value.format != 8) {
    return std::nullopt;
  }
  if (actualType != nullptr) {
    *actualType = value.type;
  }
  return std::string(reinterpret_cast<const char*>(value.data.get()), value.count);
}

std::vector<HWND> DesktopWindows::EnumTopLevelWindows() {
  std::optional<std::vector<HWND>> clients = ManagerClientList();
  return clients ? WithUnlistedClients(std::move(*clients), ShownClients()) : FramedClients();
}

std::vector<HWND> DesktopWindows::WithUnlistedClients(std::vector<HWND> listed, const std::vector<HWND>& shown) {
  // A manager may publish its list late (i3 leaves out a window that maps
  // fullscreen until the list changes for another): a client it shows in
  // its normal state counts as listed.
  // The few shown ones hashed, not the many listed.
  std::unordered_set<HWND> unlisted(shown.begin(), shown.end());
  for (const HWND window : listed) {
    unlisted.erase(window);
  }
  std::copy_if(shown.begin(), shown.end(), std::back_inserter(listed),
               [&unlisted](HWND client) { return unlisted.contains(client); });
  return listed;
}

HWND DesktopWindows::NormalClientIn(HWND topLevel) {
  const HWND client = ClientIn(topLevel);
  const auto state = ReadLongs(client, atoms_->wmState, atoms_->wmState);
  return state && !state->empty() && state->front() == kNormalState ? client : 0;
}

std::vector<HWND> DesktopWindows::ShownClients() {
  std::vector<HWND> clients;
  for (const HWND topLevel : ShownRootChildren()) {
    if (const HWND client = NormalClientIn(topLevel)) {
      clients.push_back(client);
    }
  }
  return clients;
}

std::vector<HWND> DesktopWindows::KeptShownClients() {
  std::vector<HWND> clients;
  for (auto& [topLevel, client] : shownTopLevels_) {
    // Looked for until found: a manager may mark its client after it maps
    // the frame.
    if (client == 0) {
      client = NormalClientIn(topLevel);
    }
    if (client != 0) {
      clients.push_back(client);
    }
  }
  return clients;
}

std::optional<std::vector<HWND>> DesktopWindows::ManagerClientList() {
  auto clients = ReadLongs(root_, atoms_->clientListStacking, XA_WINDOW);
  if (!clients) {
    clients = ReadLongs(root_, atoms_->clientList, XA_WINDOW);
  }
  if (!clients) {
    return std::nullopt;
  }
  // Both lists run bottom to top.
  return std::vector<HWND>(clients->rbegin(), clients->rend());
}

std::vector<HWND> DesktopWindows::ChildrenOf(XId window) {
  X11ErrorTrap trap(display_);
  ::Window rootReturn = None;
  ::Window parent = None;
  ::Window* children = nullptr;
  unsigned int count = 0;
  if (XQueryTree(display_, window, &rootReturn, &parent, &children, &count) == 0) {
    return {};
  }
  // The tree runs bottom to top.
  std::vector<HWND> windows(children, children + count);
  XFree(children);
  std::reverse(windows.begin(), windows.end());
  return windows;
}

std::vector<HWND> DesktopWindows::RootChildren() { return ChildrenOf(root_); }

std::vector<HWND> DesktopWindows::ShownRootChildren() {
  std::vector<HWND> shown = RootChildren();
  std::erase_if(shown, [this](HWND window) { return !IsViewableWindow(window); });
  return shown;
}

bool DesktopWindows::IsViewableWindow(XId window) {
  X11ErrorTrap trap(display_);
  XWindowAttributes attributes;
  return XGetWindowAttributes(display_, window, &attributes) != 0 && attributes.map_state == IsViewable;
}

std::vector<HWND> DesktopWindows::FramedClients() {
  std::vector<HWND> clients = RootChildren();
  for (HWND& window : clients) {
    window = ClientIn(window);
  }
  return clients;
}

bool DesktopWindows::HasWmState(XId window) {
  return ReadProperty(display_, window, atoms_->wmState, atoms_->wmState).type == atoms_->wmState;
}

HWND DesktopWindows::ClientIn(HWND topLevel) {
  // A manager's frame holds the client a few windows deep; the client is
  // the one carrying WM_STATE, nearest first. Without one (no manager, or
  // an unmanaged window) the top-level window is its own client.
  if (HasWmState(topLevel)) {
    return topLevel;
  }
  std::vector<HWND> waiting{topLevel};
  for (std::size_t next = 0; next < waiting.size(); ++next) {
    for (const HWND child : ChildrenOf(waiting[next])) {
      if (waiting.size() > kMaxFrameWindows) {
        return topLevel;
      }
      if (HasWmState(child)) {
        return child;
      }
      waiting.push_back(child);
    }
  }
  return topLevel;
}

std::wstring DesktopWindows::GetClassName(HWND hwnd) { return GetWindowClass(hwnd).className; }

DesktopWindows::WindowClass DesktopWindows::GetWindowClass(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  return ParseWindowClass(window ? ReadBytes(*window, XA_WM_CLASS, XA_STRING) : std::nullopt);
}

DesktopWindows::WindowClass DesktopWindows::ParseWindowClass(const std::optional<std::string>& wmClass) {
  if (!wmClass) {
    return {};
  }
  // "instance\0class\0"
  const std::size_t instanceEnd = wmClass->find('\0');
  if (instanceEnd == std::string::npos) {
    return {};
  }
  const std::string className = wmClass->substr(instanceEnd + 1);
  return {FromLatin1(wmClass->substr(0, instanceEnd)), FromLatin1(className.substr(0, className.find('\0')))};
}

const std::vector<DesktopWindows::WindowClass>& DesktopWindows::GetWindowClasses(const std::vector<HWND>& windows,
                                                                                 std::vector<HWND>& destroyed) {
  TakeNotices();
  destroyed = std::exchange(destroyed_, {});
  for (const HWND hwnd : destroyed) {
    classes_.erase(hwnd);
  }
  // The same list with no class changed gives the same answer.
  if (!isClassChanged_ && destroyed.empty() && windows == listed_) {
    return listedClasses_;
  }
  isClassChanged_ = false;
  listed_ = windows;
  const std::unordered_set<HWND> listed(windows.begin(), windows.end());
  std::erase_if(classes_, [&listed](const auto& known) { return !listed.contains(known.first); });
  std::vector<WindowClass>& classes = listedClasses_;
  classes.clear();
  classes.reserve(windows.size());
  for (const HWND hwnd : windows) {
    auto known = classes_.find(hwnd);
    const auto window = ToX11Id(hwnd);
    if (known == classes_.end() && window) {
      // Watched before it is read, so its end and any new class always
      // come after what was read.
      X11ErrorTrap trap(display_);
      XSelectInput(display_, *window, kListedWindowEvents);
      WindowClass windowClass = ParseWindowClass(ReadBytes(*window, XA_WM_CLASS, XA_STRING));
      if (!trap.HasFailed()) {
        known = classes_.emplace(hwnd, std::move(windowClass)).first;
      }
    }
    // A window gone before it was read has no class; the next list drops it.
    classes.push_back(known != classes_.end() ? known->second : WindowClass{});
  }
  return classes;
}

std::vector<HWND> DesktopWindows::WatchTopLevelWindows() {
  if (!isRootWatched_) {
    // Watched before it is read: the notices queued meanwhile, taken in
    // order, leave each child as the server last said.
    XSelectInput(display_, root_, kRootEvents);
    for (const HWND shown : ShownRootChildren()) {
      shownTopLevels_.emplace(shown, 0);
    }
    isRootWatched_ = true;
  }
  TakeNotices();
  if (topLevel_) {
    return *topLevel_;
  }
  std::optional<std::vector<HWND>> clients = ManagerClientList();
  std::vector<HWND> windows = clients ? WithUnlistedClients(std::move(*clients), KeptShownClients()) : FramedClients();
  const std::unordered_set<HWND> listed(windows.begin(), windows.end());
  std::erase_if(states_, [&listed](const auto& kept) { return !listed.contains(kept.first); });
  topLevel_ = windows;
  return windows;
}

std::optional<DesktopWindows::WindowState> DesktopWindows::WatchWindowState(HWND hwnd) {
  TakeNotices();
  if (const auto kept = states_.find(hwnd); kept != states_.end()) {
    return kept->second.state;
  }
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return std::nullopt;
  }
  // Watched before it is read, so any change after the reading is told.
  KeptState kept;
  {
    X11ErrorTrap trap(display_);
    XSelectInput(display_, *window, kListedWindowEvents);
    kept.ancestors = AncestorsOf(display_, *window).value_or(std::vector<XId>{});
    for (const XId ancestor : kept.ancestors) {
      XSelectInput(display_, ancestor, StructureNotifyMask);
    }
  }
  std::optional<WindowState> state = GetWindowState(hwnd);
  if (state) {
    kept.state = *state;
    states_.emplace(hwnd, std::move(kept));
  }
  return state;
}

void DesktopWindows::TakeNotices() {
  while (XPending(display_) > 0) {
    XEvent event;
    XNextEvent(display_, &event);
    TakeButtonEvent(event);
    FollowRootChild(event);
    if (event.type == DestroyNotify && event.xdestroywindow.event == event.xdestroywindow.window) {
      destroyed_.push_back(event.xdestroywindow.window);
    }
    if (ChangesList(event)) {
      topLevel_.reset();
    }
    if (event.type == PropertyNotify && event.xproperty.atom == XA_WM_CLASS) {
      classes_.erase(event.xproperty.window);
      isClassChanged_ = true;
    }
    if (ChangesState(event)) {
      std::erase_if(states_, [window = event.xany.window](const auto& kept) {
        return kept.first == window || std::find(kept.second.ancestors.begin(), kept.second.ancestors.end(),
                                                 window) != kept.second.ancestors.end();
      });
    }
  }
}

void DesktopWindows::FollowRootChild(const XEvent& event) {
  if (event.xany.window != root_ || event.xany.send_event) {
    return;
  }
  switch (event.type) {
    case MapNotify:
      shownTopLevels_[event.xmap.window] = 0;
      break;
    case UnmapNotify:
      shownTopLevels_.erase(event.xunmap.window);
      break;
    case DestroyNotify:
      shownTopLevels_.erase(event.xdestroywindow.window);
      break;
    case ReparentNotify:
      // The notice does not say whether the window is mapped.
      if (event.xreparent.parent == root_ && IsViewableWindow(event.xreparent.window)) {
        shownTopLevels_[event.xreparent.window] = 0;
      } else {
        shownTopLevels_.erase(event.xreparent.window);
      }
      break;
    default:
      break;
  }
}

bool DesktopWindows::ChangesList(const XEvent& event) const {
  if (event.xany.window != root_) {
    return false;
  }
  switch (event.type) {
    case PropertyNotify:
      return event.xproperty.atom == atoms_->clientList || event.xproperty.atom == atoms_->clientListStacking;
    // The root's children and the frames' clients, which count beside a
    // manager's list or without one: a manager maps a frame once its client
    // carries WM_STATE.
    case CreateNotify:
    case DestroyNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
      return true;
    default:
      return false;
  }
}

bool DesktopWindows::ChangesState(const XEvent& event) const {
  switch (event.type) {
    case ConfigureNotify:
    case DestroyNotify:
    case MapNotify:
    case UnmapNotify:
    case ReparentNotify:
      return true;
    case PropertyNotify:
      return event.xproperty.atom == atoms_->wmState || event.xproperty.atom == atoms_->netWmState ||
             event.xproperty.atom == atoms_->frameExtents;
    default:
      return false;
  }
}

std::wstring DesktopWindows::GetWindowText(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return {};
  }
  if (const auto name = ReadBytes(*window, atoms_->wmName, atoms_->utf8String)) {
    return Utf8ToWide(*name);
  }
  Atom type = None;
  const auto name = ReadBytes(*window, XA_WM_NAME, AnyPropertyType, &type);
  if (!name) {
    return {};
  }
  return type == atoms_->utf8String ? Utf8ToWide(*name) : FromLatin1(*name);
}

bool DesktopWindows::IsWindow(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  X11ErrorTrap trap(display_);
  XWindowAttributes attributes;
  return window && XGetWindowAttributes(display_, *window, &attributes) != 0;
}

bool DesktopWindows::HasState(::Window window, Atom state) {
  const auto states = ReadLongs(window, atoms_->netWmState, XA_ATOM);
  return states && std::find(states->begin(), states->end(), state) != states->end();
}

bool DesktopWindows::IsWindowVisible(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return false;
  }
  return IsViewableWindow(*window) && !HasState(*window, atoms_->netWmStateHidden);
}

bool DesktopWindows::IsIconic(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return false;
  }
  if (HasState(*window, atoms_->netWmStateHidden)) {
    return true;
  }
  const auto wmState = ReadLongs(*window, atoms_->wmState, atoms_->wmState);
  return wmState && !wmState->empty() && wmState->front() == kIconicState;
}

std::optional<RootPlacement> DesktopWindows::ReadClientArea(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  return window ? PlacementOf(display_, *window) : std::nullopt;
}

bool DesktopWindows::GetWindowAndClientArea(HWND hwnd, RECT& window, RECT& clientArea) {
  const std::optional<RootPlacement> area = ReadClientArea(hwnd);
  if (area) {
    window = FrameOf(static_cast<::Window>(hwnd), *area);
    clientArea = area->rect;
  }
  return area.has_value();
}

bool DesktopWindows::GetWindowRect(HWND hwnd, RECT& rect) {
  RECT clientArea;
  return GetWindowAndClientArea(hwnd, rect, clientArea);
}

RECT DesktopWindows::FrameOf(::Window window, const RootPlacement& client) {
  // left, right, top, bottom
  auto extents = ReadLongs(window, atoms_->frameExtents, XA_CARDINAL).value_or(std::vector<unsigned long>{});
  extents.resize(4, 0);
  const auto extent = [&extents, border = client.borderWidth](std::size_t side) {
    return border + static_cast<int>(std::min(extents[side], kMaxFrameExtent));
  };
  const RECT& area = client.rect;
  return {area.left - extent(0), area.top - extent(2), area.right + extent(1), area.bottom + extent(3)};
}

std::optional<DesktopWindows::WindowState> DesktopWindows::GetWindowState(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return std::nullopt;
  }
  XWindowAttributes attributes;
  int x = 0;
  int y = 0;
  {
    X11ErrorTrap trap(display_);
    ::Window child = None;
    if (XGetWindowAttributes(display_, *window, &attributes) == 0 ||
        XTranslateCoordinates(display_, *window, root_, 0, 0, &x, &y, &child) == 0) {
      return std::nullopt;
    }
  }
  const RootPlacement client{{x, y, x + attributes.width, y + attributes.height}, attributes.border_width};
  WindowState state;
  state.windowRect = FrameOf(*window, client);
  state.clientArea = client.rect;
  // An unmapped window needs no further look; a minimised one is hidden
  // by either protocol.
  state.isShown = attributes.map_state == IsViewable && !IsIconic(hwnd);
  return state;
}

bool DesktopWindows::GetClientRect(HWND hwnd, RECT& rect) {
  const std::optional<RootPlacement> client = ReadClientArea(hwnd);
  if (client) {
    rect = {0, 0, client->rect.Width(), client->rect.Height()};
  }
  return client.has_value();
}

bool DesktopWindows::ClientToScreen(HWND hwnd, POINT& point) {
  const std::optional<RootPlacement> client = ReadClientArea(hwnd);
  if (client) {
    point = {point.x + client->rect.left, point.y + client->rect.top};
  }
  return client.has_value();
}

HWND DesktopWindows::GetForegroundWindow() {
  const auto active = ReadLongs(root_, atoms_->activeWindow, XA_WINDOW);
  return active && !active->empty() ? active->front() : 0;
}

HWND DesktopWindows::GetOwner(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window) {
    return 0;
  }
  X11ErrorTrap trap(display_);
  ::Window owner = None;
  return XGetTransientForHint(display_, *window, &owner) != 0 ? owner : 0;
}

bool DesktopWindows::SetForegroundWindow(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window || !IsWindow(hwnd)) {
    return false;
  }
  X11ErrorTrap trap(display_);
  RequestActivation(display_, *window);
  return !trap.HasFailed();
}

bool DesktopWindows::ShowWindowNormal(HWND hwnd) {
  const auto window = ToX11Id(hwnd);
  if (!window || !IsWindow(hwnd)) {
    return false;
  }
  {
    X11ErrorTrap trap(display_);
    XMapWindow(display_, *window);
    if (trap.HasFailed()) {
      return false;
    }
  }
  return SetForegroundWindow(hwnd);
}

bool DesktopWindows::QueryPointer(POINT& point, unsigned int& buttons) {
  ::Window rootReturn = None;
  ::Window child = None;
  int windowX = 0;
  int windowY = 0;
  return XQueryPointer(display_, root_, &rootReturn, &child, &point.x, &point.y, &windowX, &windowY, &buttons) != 0;
}

bool DesktopWindows::GetCursorPos(POINT& point) {
  unsigned int buttons = 0;
  return QueryPointer(point, buttons);
}

bool DesktopWindows::IsLeftButtonDown() {
  POINT point;
  unsigned int buttons = 0;
  return QueryPointer(point, buttons) && (buttons & Button1Mask) != 0;
}

std::optional<POINT> DesktopWindows::WatchLeftButtonDrag() {
  if (buttonWatch_ == ButtonWatch::kNotYet) {
    buttonWatch_ = WatchButtons() ? ButtonWatch::kRawEvents : ButtonWatch::kQueries;
    // A button already down when the watch began sends no press: ask once.
    heldButtons_ = ~0UL;
  }
  TakeNotices();
  if (buttonWatch_ == ButtonWatch::kRawEvents && heldButtons_ == 0) {
    return std::nullopt;
  }
  POINT point;
  unsigned int buttons = 0;
  if (!QueryPointer(point, buttons)) {
    return std::nullopt;
  }
  // Every release before the answer is queued before it: none is missed.
  if ((buttons & (Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask)) == 0) {
    heldButtons_ = 0;
  }
  return (buttons & Button1Mask) != 0 ? std::optional(point) : std::nullopt;
}

bool DesktopWindows::WatchButtons() {
  int event = 0;
  int error = 0;
  // 2.1 and later deliver raw events whoever grabs the pointer: a window
  // manager grabs it while a frame is dragged.
  int major = 2;
  int minor = 2;
  if (!XQueryExtension(display_, "XInputExtension", &inputOpcode_, &event, &error) ||
      XIQueryVersion(display_, &major, &minor) != Success || (major == 2 && minor < 1)) {
    return false;
  }
  unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
  XISetMask(bits, XI_RawButtonPress);
  XISetMask(bits, XI_RawButtonRelease);
  XIEventMask mask{XIAllMasterDevices, static_cast<int>(sizeof bits), bits};
  return XISelectEvents(display_, root_, &mask, 1) == Success;
}

void DesktopWindows::TakeButtonEvent(XEvent& event) {
  XGenericEventCookie& cookie = event.xcookie;
  if (cookie.type != GenericEvent || cookie.extension != inputOpcode_ || !XGetEventData(display_, &cookie)) {
    return;
  }
  const auto* raw = static_cast<const XIRawEvent*>(cookie.data);
  if (raw->detail >= 0 && raw->detail < static_cast<int>(sizeof heldButtons_ * CHAR_BIT)) {
    const unsigned long button = 1UL << raw->detail;
    if (cookie.evtype == XI_RawButtonPress) {
      heldButtons_ |= button;
    } else if (cookie.evtype == XI_RawButtonRelease) {
      heldButtons_ &= ~button;
    }
  }
  XFreeEventData(display_, &cookie);
}

std::vector<RECT> DesktopWindows::Monitors() {
  std::vector<RECT> monitors;
  int count = 0;
  XRRMonitorInfo* infos = XRRGetMonitors(display_, root_, True, &count);
  for (int i = 0; i < count; ++i) {
    monitors.push_back({infos[i].x, infos[i].y, infos[i].x + infos[i].width, infos[i].y + infos[i].height});
  }
  if (infos != nullptr) {
    XRRFreeMonitors(infos);
  }
  return monitors;
}

bool DesktopWindows::GetWorkArea(HWND nearWindow, RECT& rect) {
  const int screen = DefaultScreen(display_);
  rect = {0, 0, DisplayWidth(display_, screen), DisplayHeight(display_, screen)};
  const std::vector<RECT> monitors = Monitors();
  if (!monitors.empty()) {
    RECT window;
    const POINT centre = GetWindowRect(nearWindow, window)
                             ? POINT{window.left + window.Width() / 2, window.top + window.Height() / 2}
                             : POINT{monitors.front().left, monitors.front().top};
    rect = *std::min_element(monitors.begin(), monitors.end(), [&centre](const RECT& a, const RECT& b) {
      return DistanceSquared(a, centre) < DistanceSquared(b, centre);
    });
  }
  // x, y, width, height for each desktop
  const auto workAreas = ReadLongs(root_, atoms_->workArea, XA_CARDINAL);
  const auto desktop = ReadLongs(root_, atoms_->currentDesktop, XA_CARDINAL);
  const std::size_t first = 4 * (desktop && !desktop->empty() ? desktop->front() : 0);
  if (workAreas && first + 4 <= workAreas->size()) {
    const auto value = [&workAreas, first](std::size_t index) {
      return static_cast<int>(std::min((*workAreas)[first + index], static_cast<unsigned long>(INT_MAX / 2)));
    };
    const RECT workArea = Intersection(rect, {value(0), value(1), value(0) + value(2), value(1) + value(3)});
    if (!IsEmpty(workArea)) {
      rect = workArea;
    }
  }
  return true;
}

HWND DesktopWindows::FindWindow(const std::wstring& className, const std::wstring& title) {
  // Withdrawn windows (a main window hidden in the tray) are in no client
  // list, but still children of the root.
  for (const std::vector<HWND>& windows : {EnumTopLevelWindows(), RootChildren()}) {
    for (const HWND hwnd : windows) {
      if ((className.empty() || GetClassName(hwnd) == className) && (title.empty() || GetWindowText(hwnd) == title)) {
        return hwnd;
      }
    }
  }
  return 0;
}

unsigned GetDoubleClickTime() { return kDoubleClickTimeMs; }

int GetSystemMetrics(int index) {
  return index == SM_CXDOUBLECLK || index == SM_CYDOUBLECLK ? kDoubleClickSizePx : 0;
}


}  // namespace os
