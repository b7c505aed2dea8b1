#pragma once

#include <memory>

#include "MessageLoop.h"

namespace toolkit {

// The loop the application runs on the UI thread, over the thread's
// os::MessageLoop. Derived loops add idle work (the browser runtime pumps
// there); the idle handler runs after every turn that handled something.
class SMessageLoop {
 public:
  explicit SMessageLoop(os::MessageLoop& loop) : loop_(loop) {}
  virtual ~SMessageLoop() { loop_.SetIdleHandler(nullptr); }
  SMessageLoop(const SMessageLoop&) = delete;
  SMessageLoop& operator=(const SMessageLoop&) = delete;

  // Until a quit request; returns its exit code.
  int Run() {
    loop_.SetIdleHandler([this] { OnIdle(); });
    return loop_.Run();
  }

 protected:
  virtual void OnIdle() {}

 private:
  os::MessageLoop& loop_;
};

// Makes the application's loop; installed in the application.
class IMsgLoopFactory {
 public:
  virtual ~IMsgLoopFactory() = default;
  virtual std::unique_ptr<SMessageLoop> CreateMsgLoop(os::MessageLoop& loop) = 0;
};

}  // namespace toolkit
