#include "X11Property.h"

#include <X11/Xlib.h>

namespace os {

void X11Property::Free::operator()(unsigned char* bytes) const { XFree(bytes); }

X11Property ReadX11Property(_XDisplay* connection, unsigned long window, unsigned long property,
                            unsigned long type, long maxLongs) {
  X11Property value;
  unsigned long remaining = 0;
  unsigned char* data = nullptr;
  const int status = XGetWindowProperty(connection, window, property, 0, maxLongs, False, type, &value.type,
                                        &value.format, &value.count, &remaining, &data);
  value.data.reset(data);
  if (status != Success) {
    value.type = None;
  }
  return value;
}

}  // namespace os
