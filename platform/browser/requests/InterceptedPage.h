#pragma once

#include <string>

#include "CefBrowser.h"

namespace browser::requests {

// What the request interceptor needs of the page whose requests it decides.
class InterceptedPage {
 public:
  // The page as the handlers see it; holding it keeps the page alive. Any thread.
  virtual CefRefPtr<CefBrowser> Browser() = 0;
  // The frame the engine calls `engineFrameId` in session `sessionId`. Any thread.
  virtual CefRefPtr<CefFrame> FrameForEngineId(const std::string& engineFrameId, const std::string& sessionId) = 0;
  // Whether the main frame's load under way is one the program asked for. Any thread.
  virtual bool IsExplicitLoadPending() const = 0;
  // UI thread.
  virtual bool IsClosed() const = 0;

 protected:
  ~InterceptedPage() = default;
};

}  // namespace browser::requests
