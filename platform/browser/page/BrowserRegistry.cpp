/*
 * Keeps shared ownership of browsers by id behind one mutex. Callers work on the copy from All, so
 * a browser removed meanwhile stays alive until that copy is gone.
 */
#include "page/BrowserRegistry.h"

#include <algorithm>

#include "page/PageBrowser.h"

namespace browser::page {

void BrowserRegistry::Add(const std::shared_ptr<PageBrowser>& browser) {
  std::lock_guard lock(mutex_);
  // An id already present has its browser replaced.
  browsers_[browser->GetIdentifier()] = browser;
}

void BrowserRegistry::Remove(int id) {
  std::lock_guard lock(mutex_);
  browsers_.erase(id);
}

std::vector<std::shared_ptr<PageBrowser>> BrowserRegistry::All() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<PageBrowser>> browsers;
  for (const auto& [id, browser] : browsers_) {
    browsers.push_back(browser);
  }
  return browsers;
}

bool BrowserRegistry::IsEngineNeeded() const {
  // NeedsEngine runs on the copy, without the lock, so it could use this registry without a
  // deadlock.
  const auto browsers = All();
  return std::any_of(browsers.begin(), browsers.end(), [](const auto& browser) { return browser->NeedsEngine(); });
}

}  // namespace browser::page
