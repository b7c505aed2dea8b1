#include "WindowThread.h"

#include <future>

#include "WindowApi.h"

namespace testing_support {

WindowThread::WindowThread(os::WindowProc proc) {
  std::promise<void> ready;
  thread_ = std::thread([this, &ready, proc = std::move(proc)]() mutable {
    os::MessageLoop loop;
    loop_ = &loop;
    hwnd_ = os::CreateMessageWindow(std::move(proc));
    ready.set_value();
    loop.Run();
    os::DestroyWindow(hwnd_);
  });
  ready.get_future().wait();
}

WindowThread::~WindowThread() {
  loop_->PostQuit(0);
  thread_.join();
}

}  // namespace testing_support
