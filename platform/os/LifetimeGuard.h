#pragma once

#include <memory>
#include <shared_mutex>
#include <utility>

namespace os {

// Lets work that fires later (an HTTP completion on another thread, say)
// find out whether its receiver still exists. Wrapped callbacks run only
// while the receiver lives, and Invalidate waits for one already running,
// so the receiver's members stay valid for it.
//
//   class Receiver {
//     ~Receiver() { guard_.Invalidate(); }  // first thing in the destructor
//     void Start() { net::GetAsync(url, guard_.Wrap([this](net::Response r) { Use(r); })); }
//     os::LifetimeGuard guard_;
//   };
class LifetimeGuard {
 public:
  LifetimeGuard() = default;
  ~LifetimeGuard() { Invalidate(); }
  LifetimeGuard(const LifetimeGuard&) = delete;
  LifetimeGuard& operator=(const LifetimeGuard&) = delete;

  // From now on wrapped callbacks do nothing; returns once none is running.
  void Invalidate() {
    std::unique_lock lock(state_->mutex);
    state_->alive = false;
  }

  template <typename Callback>
  auto Wrap(Callback callback) const {
    return [state = state_, callback = std::move(callback)](auto&&... args) {
      std::shared_lock lock(state->mutex);
      if (state->alive) {
        callback(std::forward<decltype(args)>(args)...);
      }
    };
  }

 private:
  struct State {
    std::shared_mutex mutex;
    bool alive = true;
  };
  std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace os
