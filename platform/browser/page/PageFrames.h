#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "page/PageFrame.h"

namespace browser::page {

// The frames of one page, found by the engine's frame id, by the program's
// identifier or by their script context. The main frame stays the same
// object for the life of the page; the others come and go with the engine's.
// Any thread.
class PageFrames {
 public:
  explicit PageFrames(const std::weak_ptr<PageFrame::Page>& page);

  const CefRefPtr<PageFrame>& Main() const { return main_; }
  CefRefPtr<PageFrame> ByIdentifier(std::int64_t identifier) const;
  // The frame the engine calls `engineFrameId` (the main frame for the
  // page target's own id or an empty id); a new frame of `sessionId` when
  // it is not known yet.
  CefRefPtr<PageFrame> ByEngineId(const std::string& engineFrameId, const std::string& sessionId);
  // The frame whose current default context is `contextId` in `sessionId`, or none.
  CefRefPtr<PageFrame> ByContext(const std::string& sessionId, int contextId) const;

  // The page now lives in target `targetId` (session `sessionId`); earlier
  // sub-frames are gone. Empty ids: the page has no target.
  void MoveTo(const std::string& targetId, const std::string& sessionId);
  // The documents of `sessionId` went, and their script contexts with them.
  void ClearContexts(const std::string& sessionId);
  void Remove(const std::string& engineFrameId);

 private:
  const std::weak_ptr<PageFrame::Page> page_;
  const CefRefPtr<PageFrame> main_;
  mutable std::mutex mutex_;
  std::string mainEngineId_;
  std::map<std::string, CefRefPtr<PageFrame>> subFrames_;  // by engine frame id
};

}  // namespace browser::page
