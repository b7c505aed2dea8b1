#pragma once

#include <memory>

struct _XDisplay;

namespace os {

// One property of a window as the server holds it; the server's copy of
// the data is freed with the object.
struct X11Property {
  struct Free {
    void operator()(unsigned char* bytes) const;
  };

  unsigned long type = 0;  // None when the window or the property is missing, or the read failed
  int format = 0;          // 8, 16 or 32
  unsigned long count = 0;  // items of `format` bits
  std::unique_ptr<unsigned char, Free> data;
};

// At most `maxLongs` 32-bit units of `property` of `window`, when it has
// type `type` (any type for AnyPropertyType). Any thread, on a connection
// that thread uses; errors go to the connection's handler (an X11ErrorTrap
// for windows of other clients).
X11Property ReadX11Property(_XDisplay* connection, unsigned long window, unsigned long property,
                            unsigned long type, long maxLongs);

}  // namespace os
