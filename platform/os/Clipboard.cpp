#include "Clipboard.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <iterator>
#include <memory>
#include <system_error>

#include "OneShotEvent.h"
#include "X11ErrorTrap.h"
#include "TextConversion.h"

namespace os {

namespace {

constexpr long kRequestHeaderBytes = 32;

// STRING is Latin-1: the code points up to 255 as they are.
std::string ToLatin1(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (const wchar_t ch : text) {
    bytes.push_back(ch >= 0 && ch <= 0xFF ? static_cast<char>(ch) : '?');
  }
  return bytes;
}

// The CLIPBOARD selection held by a window of its own connection, on the
// serving thread.
class SelectionOwner {
 public:
  SelectionOwner(std::string utf8, std::string latin1)
      : display_(XOpenDisplay(nullptr)), utf8_(std::move(utf8)), latin1_(std::move(latin1)) {
    if (display_ == nullptr) {
      return;
    }
    window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), -1, -1, 1, 1, 0, 0, 0);
    XSelectInput(display_, window_, PropertyChangeMask);
    const char* names[] = {"CLIPBOARD", "TARGETS", "TIMESTAMP", "UTF8_STRING", "TEXT"};
    static_assert(std::size(names) == kAtomCount);
    XInternAtoms(display_, const_cast<char**>(names), kAtomCount, False, atoms_);
  }
  ~SelectionOwner() {
    if (display_ != nullptr) {
      XDestroyWindow(display_, window_);
      XCloseDisplay(display_);
    }
  }
  SelectionOwner(const SelectionOwner&) = delete;
  SelectionOwner& operator=(const SelectionOwner&) = delete;

  bool Acquire() {
    if (display_ == nullptr) {
      return false;
    }
    time_ = ServerTime();
    XSetSelectionOwner(display_, atoms_[kClipboard], window_, time_);
    return XGetSelectionOwner(display_, atoms_[kClipboard]) == window_;
  }

  // Answers requests until another client takes the selection or `wakeFd`
  // becomes readable.
  void ServeUntilCleared(int wakeFd) {
    pollfd ready[] = {{ConnectionNumber(display_), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (true) {
      while (XPending(display_) > 0) {
        XEvent event;
        XNextEvent(display_, &event);
        if (event.type == SelectionClear) {
          return;
        }
        if (event.type == SelectionRequest) {
          Answer(event.xselectionrequest);
        }
      }
      if (poll(ready, 2, -1) < 0 && errno != EINTR) {
        return;
      }
      if ((ready[1].revents & POLLIN) != 0) {
        return;
      }
    }
  }

 private:
  enum AtomIndex { kClipboard, kTargets, kTimestamp, kUtf8String, kText, kAtomCount };

  // ICCCM wants a real timestamp for ownership: the one of a property change
  // we cause on our own window.
  Time ServerTime() {
    XChangeProperty(display_, window_, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
    XEvent event;
    XWindowEvent(display_, window_, PropertyChangeMask, &event);
    return event.xproperty.time;
  }

  // The requestor may vanish at any moment; its errors are trapped.
  void Answer(const XSelectionRequestEvent& request) {
    X11ErrorTrap trap(display_);
    // Clients older than ICCCM leave the property None and mean the target.
    const Atom property = request.property != None ? request.property : request.target;
    XSelectionEvent reply{};
    reply.type = SelectionNotify;
    reply.requestor = request.requestor;
    reply.selection = request.selection;
    reply.target = request.target;
    reply.time = request.time;
    reply.property = Write(request.requestor, property, request.target) ? property : None;
    XSendEvent(display_, request.requestor, False, NoEventMask, reinterpret_cast<XEvent*>(&reply));
    XFlush(display_);
  }

  // Stores the text in the form `target` asks for; false for targets we do
  // not serve.
  bool Write(::Window requestor, Atom property, Atom target) {
    if (target == atoms_[kTargets]) {
      const Atom targets[] = {atoms_[kTargets], atoms_[kTimestamp], atoms_[kUtf8String], XA_STRING, atoms_[kText]};
      XChangeProperty(display_, requestor, property, XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(targets), 5);
      return true;
    }
    if (target == atoms_[kTimestamp]) {
      const long time = static_cast<long>(time_);
      XChangeProperty(display_, requestor, property, XA_INTEGER, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(&time), 1);
      return true;
    }
    if (target == atoms_[kUtf8String] || target == atoms_[kText]) {
      return WriteText(requestor, property, atoms_[kUtf8String], utf8_);
    }
    if (target == XA_STRING) {
      return WriteText(requestor, property, XA_STRING, latin1_);
    }
    return false;
  }

  bool WriteText(::Window requestor, Atom property, Atom type, const std::string& text) {
    const long maxRequest = XExtendedMaxRequestSize(display_) > 0 ? XExtendedMaxRequestSize(display_)
                                                                    : XMaxRequestSize(display_);
    if (static_cast<long>(text.size()) > maxRequest * 4 - kRequestHeaderBytes) {
      return false;
    }
    XChangeProperty(display_, requestor, property, type, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()));
    return true;
  }

  ::Display* display_;
  ::Window window_ = None;
  Atom atoms_[kAtomCount] = {};
  Time time_ = CurrentTime;
  const std::string utf8_;
  const std::string latin1_;
};

}  // namespace

Clipboard::Clipboard() : wakeFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Clipboard::~Clipboard() {
  Stop();
  if (wakeFd_ >= 0) {
    close(wakeFd_);
  }
}

bool Clipboard::SetText(const std::wstring& text) {
  std::string utf8 = WideToUtf8(text);
  if (utf8.size() > kMaxTextBytes || wakeFd_ < 0) {
    return false;
  }
  Stop();
  const auto owned = std::make_shared<OneShotEvent<bool>>();
  try {
    server_ = std::thread(
        [this, owned, utf8 = std::move(utf8), latin1 = ToLatin1(text)]() mutable {
          SelectionOwner owner(std::move(utf8), std::move(latin1));
          const bool isOwner = owner.Acquire();
          isOwner_ = isOwner;
          owned->Set(isOwner);
          if (isOwner) {
            owner.ServeUntilCleared(wakeFd_);
          }
          isOwner_ = false;
        });
  } catch (const std::system_error&) {
    return false;
  }
  return owned->Wait();
}

void Clipboard::Stop() {
  if (!server_.joinable()) {
    return;
  }
  const std::uint64_t one = 1;
  [[maybe_unused]] const ssize_t written = write(wakeFd_, &one, sizeof one);
  server_.join();
  std::uint64_t count = 0;
  [[maybe_unused]] const ssize_t drained = read(wakeFd_, &count, sizeof count);
}

}  // namespace os
