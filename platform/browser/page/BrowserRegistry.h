#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace browser::page {

class PageBrowser;

// The process's open browsers by id, from creation until they closed.
// NextId on the UI thread; the rest on any thread.
class BrowserRegistry {
 public:
  BrowserRegistry() = default;
  BrowserRegistry(const BrowserRegistry&) = delete;
  BrowserRegistry& operator=(const BrowserRegistry&) = delete;

  int NextId() { return nextId_++; }
  void Add(const std::shared_ptr<PageBrowser>& browser);
  void Remove(int id);
  // A copy, for calls that may add or remove browsers.
  std::vector<std::shared_ptr<PageBrowser>> All() const;
  // Whether some browser is shown at a real address.
  bool IsEngineNeeded() const;

 private:
  int nextId_ = 1;
  mutable std::mutex mutex_;  // guards browsers_
  std::map<int, std::shared_ptr<PageBrowser>> browsers_;
};

}  // namespace browser::page
