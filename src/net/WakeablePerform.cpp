#include "WakeablePerform.h"

#include <mutex>
#include <set>

namespace net {
namespace {

// libcurl's own timers cut a wait shorter; this only bounds an idle one.
constexpr int kLongestWaitMs = 1000;

// The multi handles of the transfers in progress, so WakeTransfers reaches
// every one of them. A handle leaves before it is cleaned up, under the same
// lock a wake-up holds.
class WaitingTransfers {
 public:
  static WaitingTransfers& Instance() {
    // Never destroyed: transfers may still end while statics go at exit.
    static auto* const instance = new WaitingTransfers;
    return *instance;
  }

  void Add(CURLM* multi) {
    std::lock_guard lock(mutex_);
    multis_.insert(multi);
  }

  void Remove(CURLM* multi) {
    std::lock_guard lock(mutex_);
    multis_.erase(multi);
  }

  void WakeAll() {
    std::lock_guard lock(mutex_);
    for (CURLM* multi : multis_) {
      curl_multi_wakeup(multi);
    }
  }

 private:
  std::mutex mutex_;
  std::set<CURLM*> multis_;
};

// One easy handle in a multi handle of its own, registered while it lives.
class WakeableMulti {
 public:
  explicit WakeableMulti(CURL* easy) : easy_(easy), multi_(curl_multi_init()) {
    if (multi_ != nullptr && curl_multi_add_handle(multi_, easy_) == CURLM_OK) {
      isAdded_ = true;
      WaitingTransfers::Instance().Add(multi_);
    }
  }

  ~WakeableMulti() {
    if (isAdded_) {
      WaitingTransfers::Instance().Remove(multi_);
      curl_multi_remove_handle(multi_, easy_);
    }
    curl_multi_cleanup(multi_);
  }

  WakeableMulti(const WakeableMulti&) = delete;
  WakeableMulti& operator=(const WakeableMulti&) = delete;

  CURLcode Perform(const CancelFlag* cancel) {
    if (!isAdded_) {
      return CURLE_OUT_OF_MEMORY;
    }
    // The flag is tested after every wait: a wake-up sent before the wait
    // began still ends the next one at once.
    while (cancel == nullptr || !cancel->load()) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        return CURLE_FAILED_INIT;
      }
      if (running == 0) {
        return FinishedResult();
      }
      if (curl_multi_poll(multi_, nullptr, 0, kLongestWaitMs, nullptr) != CURLM_OK) {
        return CURLE_FAILED_INIT;
      }
    }
    return CURLE_ABORTED_BY_CALLBACK;
  }

 private:
  CURLcode FinishedResult() {
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(multi_, &left)) {
      if (message->msg == CURLMSG_DONE && message->easy_handle == easy_) {
        return message->data.result;
      }
    }
    return CURLE_FAILED_INIT;
  }

  CURL* easy_;
  CURLM* multi_;
  bool isAdded_ = false;
};

}  // namespace

CURLcode PerformWakeable(CURL* easy, const CancelFlag* cancel) { return WakeableMulti(easy).Perform(cancel); }

void WakeTransfers() { WaitingTransfers::Instance().WakeAll(); }

}  // namespace net
