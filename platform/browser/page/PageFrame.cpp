#include "page/PageFrame.h"

#include <atomic>

namespace browser::page {

namespace {
std::atomic<std::int64_t> nextFrameIdentifier{1};
}  // namespace

PageFrame::PageFrame(std::weak_ptr<Page> page, bool isMain)
    : page_(std::move(page)), isMain_(isMain), identifier_(nextFrameIdentifier++) {}

CefString PageFrame::GetURL() const {
  std::lock_guard lock(mutex_);
  return url_;
}

CefString PageFrame::GetSecurityOrigin() const {
  std::lock_guard lock(mutex_);
  return origin_;
}

CefRefPtr<CefBrowser> PageFrame::GetBrowser() const {
  const auto page = page_.lock();
  return page ? page->Browser() : nullptr;
}

void PageFrame::LoadURL(const CefString& url) {
  if (const auto page = page_.lock()) {
    page->LoadUrlInFrame(*this, url);
  }
}

void PageFrame::ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) {
  if (const auto page = page_.lock()) {
    page->RunScriptInFrame(*this, code, scriptUrl, startLine);
  }
}

void PageFrame::ViewSource() {
  if (const auto page = page_.lock()) {
    page->ViewSourceOf(*this);
  }
}

PageFrame::Place PageFrame::GetPlace() const {
  std::lock_guard lock(mutex_);
  return place_;
}

void PageFrame::SetPlace(const std::string& sessionId, const std::string& engineFrameId) {
  std::lock_guard lock(mutex_);
  place_ = {sessionId, engineFrameId, 0};
}

void PageFrame::SetContext(int contextId, const std::string& origin) {
  std::lock_guard lock(mutex_);
  place_.contextId = contextId;
  origin_ = origin;
}

void PageFrame::SetURL(const std::string& url) {
  std::lock_guard lock(mutex_);
  url_ = url;
}

}  // namespace browser::page
