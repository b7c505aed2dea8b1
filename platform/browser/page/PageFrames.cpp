#include "page/PageFrames.h"

namespace browser::page {

PageFrames::PageFrames(const std::weak_ptr<PageFrame::Page>& page)
    : page_(page), main_(std::make_shared<PageFrame>(page, true)) {}

CefRefPtr<PageFrame> PageFrames::ByIdentifier(std::int64_t identifier) const {
  if (main_->GetIdentifier() == identifier) {
    return main_;
  }
  std::lock_guard lock(mutex_);
  for (const auto& [engineId, frame] : subFrames_) {
    if (frame->GetIdentifier() == identifier) {
      return frame;
    }
  }
  return nullptr;
}

CefRefPtr<PageFrame> PageFrames::ByEngineId(const std::string& engineFrameId, const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  if (engineFrameId.empty() || engineFrameId == mainEngineId_) {
    return main_;
  }
  auto& frame = subFrames_[engineFrameId];
  if (!frame) {
    frame = std::make_shared<PageFrame>(page_, false);
    frame->SetPlace(sessionId, engineFrameId);
  }
  return frame;
}

CefRefPtr<PageFrame> PageFrames::ByContext(const std::string& sessionId, int contextId) const {
  const auto isThere = [&](const CefRefPtr<PageFrame>& frame) {
    const PageFrame::Place place = frame->GetPlace();
    return place.contextId == contextId && place.sessionId == sessionId;
  };
  if (isThere(main_)) {
    return main_;
  }
  std::lock_guard lock(mutex_);
  for (const auto& [engineId, frame] : subFrames_) {
    if (isThere(frame)) {
      return frame;
    }
  }
  return nullptr;
}

void PageFrames::MoveTo(const std::string& targetId, const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  mainEngineId_ = targetId;
  subFrames_.clear();
  main_->SetPlace(sessionId, targetId);
}

void PageFrames::ClearContexts(const std::string& sessionId) {
  std::lock_guard lock(mutex_);
  const auto clear = [&](const CefRefPtr<PageFrame>& frame) {
    if (frame->GetPlace().sessionId == sessionId) {
      frame->SetContext(0, frame->GetSecurityOrigin());
    }
  };
  clear(main_);
  for (const auto& [engineId, frame] : subFrames_) {
    clear(frame);
  }
}

void PageFrames::Remove(const std::string& engineFrameId) {
  std::lock_guard lock(mutex_);
  subFrames_.erase(engineFrameId);
}

}  // namespace browser::page
