#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "RecordingBrowser.h"
#include "SCefBrowser.h"
#include "SHostWnd.h"
#include "ScriptedDesktopInput.h"
#include "ToolkitEnvironment.h"

namespace controls::testing {

using testing_support::BrowserCalls;
using testing_support::FixedRequest;
using testing_support::RecordingBrowser;
using testing_support::RecordingQueryCallback;

// A 640 x 480 host window filled with kHostBackground, holding a CefBrowser
// ("browser") at (20, 10) of 600 x 450 with the given extra attributes,
// made with a scripted desktop. The runtime is not started in these tests,
// so the control's own browser request is refused; AttachBrowser hands the
// recording browser over the way the runtime does for an accepted request
// (the control registered with its handler, then OnAfterCreated).
class BrowserControlHarness {
 public:
  static constexpr os::POINT kControlTopLeft{20, 10};
  static constexpr os::SIZE kControlSize{600, 450};
  static constexpr std::uint32_t kHostBackground = 0x3060C0;

  explicit BrowserControlHarness(testing_support::ToolkitEnvironment& environment,
                                 const std::string& controlAttributes = "");
  ~BrowserControlHarness();

  SCefBrowser& Control() { return *control_; }
  toolkit::SHostWnd& Host() { return *host_; }
  RecordingBrowser& Browser() { return *browser_; }
  BrowserCalls& Calls() { return browser_->calls; }
  ScriptedDesktopInput& Desktop() { return *desktop_; }

  void AttachBrowser();
  // Maps the host window and waits until it is on the screen; false when it never was.
  bool Show();
  // A message to the host window, as the desktop layer delivers it.
  os::LRESULT SendToHost(os::UINT message, os::WPARAM wParam, os::LPARAM lParam);
  // A pointer message at a point of the control (control coordinates).
  void SendMouse(os::UINT message, os::POINT controlPoint, os::WPARAM keys = 0);
  // A wheel turn over a point of the control (the message carries root coordinates).
  void SendWheel(os::POINT controlPoint, int delta, os::WPARAM keys = 0);

 private:
  testing_support::ToolkitEnvironment& environment_;
  std::shared_ptr<ScriptedDesktopInput> desktop_;
  std::shared_ptr<RecordingBrowser> browser_;
  std::unique_ptr<toolkit::SHostWnd> host_;
  SCefBrowser* control_ = nullptr;
};

// A window that takes UM_BROWSER_NOTIFY and answers with `reply`.
class NotifyRecorder {
 public:
  struct Notice {
    int code;
    int id;
    std::string text;
    int value;
  };

  NotifyRecorder();
  ~NotifyRecorder();
  os::HWND Handle() const { return hwnd_; }
  void SetReply(os::LRESULT reply) { reply_ = reply; }
  std::vector<Notice> Notices() const;

 private:
  os::HWND hwnd_ = 0;
  os::LRESULT reply_ = 1;
  mutable std::mutex mutex_;
  std::vector<Notice> notices_;
};

}  // namespace controls::testing
