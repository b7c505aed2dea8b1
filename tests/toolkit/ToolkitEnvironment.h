#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "Color.h"
#include "EmbeddedFiles.h"
#include "HostCanvas.h"
#include "SApplication.h"
#include "XvfbServer.h"

namespace toolkit {
// The gallery's resources: a layout with every control and skin kind.
EmbeddedFiles GalleryResources();
}  // namespace toolkit

namespace testing_support {

// A private X server with openbox, and the toolkit's application on the
// test's thread with the given resources and their UI definition
// "uidef:xml_init", and with the controls `registerControls` adds. Made once per suite (Xvfb takes a while); the
// application is made per test.
class ToolkitEnvironment {
 public:
  using ControlRegistration = std::function<void(toolkit::ObjectFactory&)>;
  explicit ToolkitEnvironment(toolkit::EmbeddedFiles resources = toolkit::GalleryResources(),
                              const ControlRegistration& registerControls = {});
  ~ToolkitEnvironment();

  bool IsReady() const { return app_ != nullptr; }
  toolkit::SApplication& App() { return *app_; }
  const std::string& Display() const { return server_->Display(); }

  // Runs the loop until `condition` holds or the deadline passes; returns
  // whether it held.
  bool PumpUntil(const std::function<bool()>& condition,
                 std::chrono::milliseconds deadline = std::chrono::seconds{5});

  // The straight (not premultiplied) colour of a canvas pixel.
  static toolkit::Color PixelAt(const toolkit::HostCanvas& canvas, int x, int y);
  // Runs a shell command (xdotool, xclip) against the private server.
  static int Run(const std::string& command);
  // Where a test writes pictures for people to look at: the build folder's
  // "screenshots" (created on demand).
  static std::string ScreenshotPath(const std::string& name);

 private:
  std::unique_ptr<XvfbServer> server_;
  std::unique_ptr<toolkit::SApplication> app_;
};

}  // namespace testing_support
