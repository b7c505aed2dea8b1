#pragma once

#include <memory>

#include "SWebViewHandler.h"
#include "WindowTypes.h"

namespace controls {

// What a browser control offers the code around it. UI thread.
class IBrowserClient {
 public:
  virtual ~IBrowserClient() = default;
  // The control's runtime client; it lives as long as the control (or longer
  // while the runtime still holds it).
  virtual std::shared_ptr<cef::SWebViewHandler> GetClientHandler() const = 0;
  // The window the control lives in; 0 before it is created.
  virtual os::HWND GetHostHwnd() const = 0;
};

}  // namespace controls
