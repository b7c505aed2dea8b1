#include "ToolkitEnvironment.h"

#include <cstdlib>
#include <filesystem>

#include "PumpUntil.h"
#include "ResourceProvider.h"

namespace testing_support {

ToolkitEnvironment::ToolkitEnvironment(toolkit::EmbeddedFiles resources,
                                       const ControlRegistration& registerControls)
    : server_(std::make_unique<XvfbServer>(XvfbServer::WindowManager::kOpenbox)) {
  if (!server_->IsRunning()) {
    return;
  }
  app_ = toolkit::SApplication::Create("SOUIHOST");
  if (!app_) {
    return;
  }
  auto provider = std::make_unique<toolkit::ResourceProvider>();
  provider->Init(resources);
  app_->AddResourceProvider(std::move(provider), "uidef:xml_init");
  if (registerControls) {
    registerControls(app_->Factory());
  }
}

ToolkitEnvironment::~ToolkitEnvironment() {
  app_.reset();
  server_.reset();
}

bool ToolkitEnvironment::PumpUntil(const std::function<bool()>& condition, std::chrono::milliseconds deadline) {
  return testing_support::PumpUntil(app_->Loop(), condition, deadline);
}

toolkit::Color ToolkitEnvironment::PixelAt(const toolkit::HostCanvas& canvas, int x, int y) {
  const unsigned char* row = canvas.Pixels() + static_cast<std::ptrdiff_t>(y) * canvas.Stride();
  const std::uint32_t pixel = reinterpret_cast<const std::uint32_t*>(row)[x];
  const auto channel = [&](int shift) {
    const unsigned alpha = pixel >> 24;
    const unsigned value = (pixel >> shift) & 0xFF;
    return static_cast<std::uint8_t>(alpha == 0 ? 0 : (value * 255 + alpha / 2) / alpha);
  };
  return {channel(16), channel(8), channel(0), static_cast<std::uint8_t>(pixel >> 24)};
}

int ToolkitEnvironment::Run(const std::string& command) { return std::system(command.c_str()); }

std::string ToolkitEnvironment::ScreenshotPath(const std::string& name) {
  const std::filesystem::path folder = std::filesystem::current_path() / "screenshots";
  std::filesystem::create_directories(folder);
  return (folder / name).string();
}

}  // namespace testing_support
