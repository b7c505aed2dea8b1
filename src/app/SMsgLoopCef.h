#pragma once

#include <memory>

#include "SMessageLoop.h"

namespace app {

// The program's message loop: at every idle step the browser runtime does
// its share of work first, then the toolkit its own. UI thread.
class SMsgLoopCef : public toolkit::SMessageLoop {
 public:
  using toolkit::SMessageLoop::SMessageLoop;

 protected:
  void OnIdle() override;
};

// Makes the application's loops SMsgLoopCef ones.
class SMsgLoopFactory : public toolkit::IMsgLoopFactory {
 public:
  std::unique_ptr<toolkit::SMessageLoop> CreateMsgLoop(os::MessageLoop& loop) override {
    return std::make_unique<SMsgLoopCef>(loop);
  }
};

}  // namespace app
