#pragma once

struct _XDisplay;

namespace os {

// Keeps X errors from ending the program (Xlib's default) and tells the
// calling thread whether its requests on one connection failed while the
// object lives: a foreign window can vanish between any two requests.
// Xlib has one error handler per process; the one installed here records
// errors for the trap of the thread and connection they belong to and
// ignores all others. Any thread, on a connection that thread uses.
class X11ErrorTrap {
 public:
  explicit X11ErrorTrap(_XDisplay* display);
  ~X11ErrorTrap();
  X11ErrorTrap(const X11ErrorTrap&) = delete;
  X11ErrorTrap& operator=(const X11ErrorTrap&) = delete;

  // Waits until the server has handled every request sent so far; whether
  // any of this scope failed.
  bool HasFailed();

 private:
  struct Handler;

  _XDisplay* display_;
  X11ErrorTrap* outer_;
  bool hasFailed_ = false;
};

}  // namespace os
