#include "SOUIEngine.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "CefRuntime.h"
#include "ClientApp.h"
#include "DesktopWindows.h"
#include "NamedIds.h"
#include "ProgramControls.h"
#include "ProgramResources.h"
#include "ResourceProvider.h"
#include "SMsgLoopCef.h"
#include "SKsToolTipFactory.h"
#include "TextConversion.h"
#include "ToolkitLog.h"
#include "X11Window.h"

namespace app {

namespace {

constexpr std::string_view kSource = "Emberwatch";
constexpr const char* kInstanceName = "Emberwatch";
constexpr const wchar_t* kMainWindowTitle = L"Emberwatch";
constexpr std::string_view kUiDefinition = "uidef:xml_init";

// The image decoders start-up may name; every one of them is served by the
// toolkit's own PNG and SVG decoding.
constexpr const wchar_t* kKnownDecoders[] = {L"imgdecoder-wic", L"imgdecoder-stb", L"imgdecoder-png",
                                             L"imgdecoder-gdip"};

std::unique_ptr<toolkit::ResourceProvider> ProgramProvider() {
  auto provider = std::make_unique<toolkit::ResourceProvider>();
  if (!provider->Init(toolkit::ProgramResources())) {
    for (const std::string& problem : provider->Problems()) {
      toolkit::ToolkitLog(kSource, "SOUIEngine", problem);
    }
    return nullptr;
  }
  return provider;
}

// Shows the running instance's main window, also when it is hidden in the
// tray; nothing when it has none yet.
void BringFirstInstanceForward() {
  const auto desktop = os::DesktopWindows::Open();
  if (!desktop) {
    return;
  }
  const os::HWND first = desktop->FindWindow(std::wstring(os::Utf8ToWide(os::X11Window::kHostClassName)),
                                             kMainWindowTitle);
  if (first != 0) {
    desktop->ShowWindowNormal(first);
  }
}

}  // namespace

SOUIEngine::SOUIEngine(std::wstring imageDecoder) : imageDecoder_(std::move(imageDecoder)) {}

SOUIEngine::~SOUIEngine() { ReleaseEngine(); }

void SOUIEngine::ReleaseEngine() {
  pageWindows_.reset();
  if (context_) {
    context_->StopRuntime();
    context_.reset();
  }
  app_.reset();
}

bool SOUIEngine::Init() {
  app_ = toolkit::SApplication::Create(std::string(os::X11Window::kHostClassName));
  if (!app_) {
    toolkit::ToolkitLog(kSource, "SOUIEngine::Init", "load interface [render] failed!");
    return false;
  }
  const bool isKnownDecoder = std::any_of(std::begin(kKnownDecoders), std::end(kKnownDecoders),
                                          [this](const wchar_t* name) { return imageDecoder_ == name; });
  if (!isKnownDecoder) {
    toolkit::ToolkitLog(kSource, "SOUIEngine::Init", "load interface [imgdecoder] failed!");
    app_.reset();
    return false;
  }
  return true;
}

void SOUIEngine::LoadToolkitResources() {
  if (auto provider = ProgramProvider()) {
    app_->SetSystemResources(std::move(provider));
  }
}

void SOUIEngine::InstallTooltipFactory() {
  app_->SetToolTipFactory(std::make_unique<controls::SKsToolTipFactory>());
}

void SOUIEngine::RegisterCustomControls() { controls::RegisterProgramControls(app_->Factory()); }

void SOUIEngine::LoadProgramResources() {
  auto provider = ProgramProvider();
  if (!provider) {
    return;
  }
  app_->SetNamedIds(NamedIdTable());
  app_->AddResourceProvider(std::move(provider), kUiDefinition);
}

void SOUIEngine::StartBrowserRuntime(int argc, const char* const* argv, std::unique_ptr<os::InstanceLock>& lock) {
  StartRuntime(argc, argv);
  bool alreadyExisted = false;
  lock = os::InstanceLock::Acquire(kInstanceName, alreadyExisted);
  if (!alreadyExisted) {
    return;
  }
  BringFirstInstanceForward();
  std::exit(0);
}

bool SOUIEngine::StartForPageWindows(const char* const* argv) {
  if (!Init()) {
    std::fprintf(stderr, "%s: cannot start the toolkit (no display?)\n", argv[0]);
    return false;
  }
  LoadToolkitResources();
  RegisterCustomControls();
  LoadProgramResources();
  // Only the program's name: the tool's own arguments are not the runtime's.
  StartRuntime(1, argv);
  return true;
}

void SOUIEngine::StartRuntime(int argc, const char* const* argv) {
  context_.reset();
  context_ = std::make_unique<cef::MainContextImpl>();
  app_->SetMsgLoopFactory(std::make_unique<SMsgLoopFactory>());
  context_->StartRuntime(browser::CefMainArgs{argc, argv}, cef::CreateProcessApp(argc, argv), nullptr);
  pageWindows_ = std::make_unique<ui::PageWindows>();
  browser::CefSetPageWindowOpener([windows = pageWindows_.get()](const std::string& url, const std::string& title,
                                                             os::HWND owner) { windows->Open(url, title, owner); });
}

}  // namespace app
