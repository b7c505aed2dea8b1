#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Image.h"
#include "IToolTip.h"
#include "LazyImage.h"
#include "MessageLoop.h"
#include "ObjectFactory.h"
#include "ResourceProvider.h"
#include "ScreenScale.h"
#include "SWindow.h"
#include "SMessageLoop.h"
#include "UiDefinition.h"
#include "X11Display.h"
#include "XftDpiWatch.h"

namespace toolkit {

// The toolkit's application object: the UI thread's loop and X connection,
// the object factory, the resource providers, the named-id table, the UI
// definition and the tooltip and message-loop hooks. One per process, made
// on the UI thread before any host window and destroyed after the last.
//
//   auto app = SApplication::Create("SOUIHOST");     // nullptr without a display
//   app->SetSystemResources(...); app->AddResourceProvider(..., "uidef:xml_init");
//   MainWindow main; main.Create(0, ...);
//   return app->Run(main.Handle());
//
// Loop thread only.
class SApplication {
 public:
  // nullptr when the X server cannot be reached; the reason is logged.
  static std::unique_ptr<SApplication> Create(std::string hostClassName);
  // The live application, or nullptr.
  static SApplication* Instance();
  ~SApplication();
  SApplication(const SApplication&) = delete;
  SApplication& operator=(const SApplication&) = delete;

  os::MessageLoop& Loop() { return loop_; }
  os::X11Display& Display() { return *display_; }
  const std::string& HostClassName() const { return hostClassName_; }

  ObjectFactory& Factory() { return factory_; }
  std::unique_ptr<SWindow> CreateWindowByName(std::string_view tag) const {
    return factory_.CreateWindowByName(tag);
  }

  // Resources: the program's providers are searched first, then the system's.
  void SetSystemResources(std::unique_ptr<ResourceProvider> provider);
  // Adds a provider and loads its UI definition (a "type:name" reference;
  // empty for none). Problems are logged.
  void AddResourceProvider(std::unique_ptr<ResourceProvider> provider, std::string_view uidefReference);
  // Bytes of a "type:name" resource.
  std::optional<std::string_view> LoadResource(std::string_view reference) const;
  std::optional<std::string_view> LoadResource(std::string_view type, std::string_view name) const;
  // An image resource ("name" of type image, or "type:name"), decoded once
  // per size; nullptr when missing or undecodable.
  std::shared_ptr<const Image> GetImage(std::string_view reference, os::SIZE size = {});
  // The same resource as art to draw at any scale, decoded only when drawn
  // (LazyImage); nullptr when missing or not a picture.
  std::shared_ptr<const LazyImage> GetArt(std::string_view reference);

  // The scale every host window draws at: the desktop's (Xft.dpi, followed
  // while it changes; 96 is 100 %) times the player's own, kept within
  // kMinScale-kMaxScale.
  ScreenScale GetScale() const { return scale_; }
  // The player's own scale in percent, multiplied with the desktop's.
  void SetUserScale(int percent);
  // `onChanged` runs after each change of GetScale; the id unsubscribes.
  int SubscribeScaleChange(std::function<void()> onChanged);
  void UnsubscribeScaleChange(int subscription);
  static constexpr int kMinScale = 50;
  static constexpr int kMaxScale = 400;

  // The named-id table: control names and their ids.
  void SetNamedIds(std::vector<std::pair<std::string, int>> ids);
  // 0 for a name not in the table.
  int IdOf(std::string_view name) const;

  const UiDefinition& Definition() const { return definition_; }
  UiDefinition& Definition() { return definition_; }

  void SetToolTipFactory(std::unique_ptr<IToolTipFactory> factory) { toolTipFactory_ = std::move(factory); }
  IToolTipFactory* GetToolTipFactory() const { return toolTipFactory_.get(); }
  void SetMsgLoopFactory(std::unique_ptr<IMsgLoopFactory> factory) { loopFactory_ = std::move(factory); }

  // Runs the UI thread's loop (made by the installed factory) until a quit
  // request; returns its exit code.
  int Run();

 private:
  SApplication(std::string hostClassName, std::unique_ptr<os::MessageLoop> loop);
  // The resource's bytes, in the shown language's variant where there is one.
  std::optional<std::string_view> FindImageBytes(std::string_view reference, ResourceReference& parsed) const;
  void UpdateScale();

  std::string hostClassName_;
  std::unique_ptr<os::MessageLoop> ownLoop_;  // when the thread had none
  os::MessageLoop& loop_;
  std::unique_ptr<os::X11Display> display_;
  std::unique_ptr<os::XftDpiWatch> dpiWatch_;
  int userScale_ = 100;
  ScreenScale scale_;
  std::vector<std::pair<int, std::function<void()>>> scaleSubscribers_;
  int nextScaleSubscription_ = 1;
  ObjectFactory factory_;
  std::unique_ptr<ResourceProvider> systemResources_;
  std::vector<std::unique_ptr<ResourceProvider>> resources_;
  std::vector<std::pair<std::string, int>> namedIds_;
  UiDefinition definition_;
  std::map<std::string, std::shared_ptr<const Image>, std::less<>> images_;
  std::unique_ptr<IToolTipFactory> toolTipFactory_;
  std::unique_ptr<IMsgLoopFactory> loopFactory_;
};

}  // namespace toolkit
