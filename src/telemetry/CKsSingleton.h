#pragma once

#include <atomic>
#include <cstdlib>
#include <new>
#include <thread>

namespace telemetry {

// The process-wide instance of T. It is built on the heap by the first
// GetInstance and never deleted, so no thread can ever reach a destroyed
// instance, not even while the process exits.
//
// Exit: right after the instance is published, a std::atexit hook is
// registered that calls T::ShutDown() once (to stop the threads the instance
// runs). The C++ runtime runs exit handlers and static destructors in the
// reverse order of their registration, therefore:
// - statics constructed and handlers registered AFTER the instance was
//   built (a library initialised later, say) are torn down BEFORE ShutDown
//   runs. Whatever the instance's threads use until ShutDown has stopped
//   them must exist before the instance: T's constructor sets it up;
// - everything constructed before the instance is still alive during
//   ShutDown.
//
// T needs a default constructor that does not throw and `void ShutDown()`.
template <typename T>
class CKsSingleton {
 public:
  CKsSingleton(const CKsSingleton&) = delete;
  CKsSingleton& operator=(const CKsSingleton&) = delete;

  // Any thread. One caller builds the instance; callers arriving meanwhile
  // wait, yielding, until it is published. Null only when there is no memory
  // for it (a later call tries again).
  static T* GetInstance() {
    for (;;) {
      if (T* instance = instance_.load(std::memory_order_acquire)) {
        return instance;
      }
      bool expected = false;
      if (constructing_.compare_exchange_strong(expected, true, std::memory_order_acq_rel)) {
        return Construct();
      }
      std::this_thread::yield();
    }
  }

 protected:
  CKsSingleton() = default;
  ~CKsSingleton() = default;

 private:
  static T* Construct() {
    T* instance = new (std::nothrow) T();
    if (instance == nullptr) {
      constructing_.store(false, std::memory_order_release);
      return nullptr;
    }
    instance_.store(instance, std::memory_order_release);
    // atexit fails only without memory; the threads then run until the end.
    static_cast<void>(std::atexit(&ShutDownInstance));
    return instance;
  }

  static void ShutDownInstance() { instance_.load(std::memory_order_acquire)->ShutDown(); }

  static inline std::atomic<T*> instance_{nullptr};
  static inline std::atomic<bool> constructing_{false};
};

}  // namespace telemetry
