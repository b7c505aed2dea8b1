#include "SApplication.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "FontSetup.h"
#include "StandardClasses.h"
#include "ToolkitLog.h"
#include "Translation.h"

namespace toolkit {

namespace {

SApplication* instance = nullptr;

constexpr std::string_view kImageType = "image";

}  // namespace

std::unique_ptr<SApplication> SApplication::Create(std::string hostClassName) {
  assert(instance == nullptr);
  std::unique_ptr<os::MessageLoop> ownLoop;
  if (os::MessageLoop::Current() == nullptr) {
    ownLoop = std::make_unique<os::MessageLoop>();
  }
  std::unique_ptr<SApplication> app(new SApplication(std::move(hostClassName), std::move(ownLoop)));
  app->display_ = os::X11Display::Open(app->loop_);
  if (!app->display_) {
    ToolkitLog("toolkit", "SApplication::Create", "cannot reach the X server (is DISPLAY set?)");
    return nullptr;
  }
  app->dpiWatch_ = std::make_unique<os::XftDpiWatch>(*app->display_, [app = app.get()](double) { app->UpdateScale(); });
  app->UpdateScale();
  if (!SetUpFonts()) {
    ToolkitLog("toolkit", "SApplication::Create", "no font for Chinese text is installed");
  }
  instance = app.get();
  return app;
}

SApplication* SApplication::Instance() { return instance; }

SApplication::SApplication(std::string hostClassName, std::unique_ptr<os::MessageLoop> loop)
    : hostClassName_(std::move(hostClassName)),
      ownLoop_(std::move(loop)),
      loop_(ownLoop_ ? *ownLoop_ : *os::MessageLoop::Current()) {
  RegisterStandardClasses(factory_);
}

SApplication::~SApplication() {
  if (instance == this) {
    instance = nullptr;
  }
  toolTipFactory_.reset();
  images_.clear();
  dpiWatch_.reset();
  display_.reset();
}

void SApplication::SetSystemResources(std::unique_ptr<ResourceProvider> provider) {
  systemResources_ = std::move(provider);
}

void SApplication::AddResourceProvider(std::unique_ptr<ResourceProvider> provider, std::string_view uidefReference) {
  resources_.push_back(std::move(provider));
  const ResourceProvider& added = *resources_.back();
  std::vector<std::string> problems = added.Problems();
  if (!uidefReference.empty()) {
    pugi::xml_document document;
    const auto bytes = added.Find(uidefReference);
    if (bytes && document.load_buffer(bytes->data(), bytes->size())) {
      definition_.Load(document.document_element(), added, factory_, problems);
    } else {
      problems.push_back("cannot load the UI definition " + std::string(uidefReference));
    }
  }
  for (const std::string& problem : problems) {
    ToolkitLog("toolkit", "SApplication::AddResourceProvider", problem);
  }
}

std::optional<std::string_view> SApplication::LoadResource(std::string_view reference) const {
  const std::optional<ResourceReference> parsed = ParseReference(reference);
  if (!parsed) {
    return std::nullopt;
  }
  return LoadResource(parsed->type, parsed->name);
}

std::optional<std::string_view> SApplication::LoadResource(std::string_view type, std::string_view name) const {
  for (const auto& provider : resources_) {
    if (auto bytes = provider->Find(type, name)) {
      return bytes;
    }
  }
  return systemResources_ ? systemResources_->Find(type, name) : std::nullopt;
}

std::optional<std::string_view> SApplication::FindImageBytes(std::string_view reference,
                                                            ResourceReference& parsed) const {
  std::optional<ResourceReference> read = ParseReference(reference);
  if (!read) {
    read = ResourceReference{std::string(kImageType), std::string(reference), 0};
  }
  if (read->type.empty()) {
    read->type = kImageType;
  }
  parsed = std::move(*read);
  // Art that shows words has a variant per language, "name.<language>".
  std::optional<std::string_view> bytes = LoadResource(parsed.type, parsed.name + "." + os::ShownLanguage());
  return bytes ? bytes : LoadResource(parsed.type, parsed.name);
}

std::shared_ptr<const Image> SApplication::GetImage(std::string_view reference, os::SIZE size) {
  ResourceReference parsed;
  const std::optional<std::string_view> bytes = FindImageBytes(reference, parsed);
  if (size == os::SIZE{} && parsed.size > 0) {
    size = {parsed.size, parsed.size};
  }
  const std::string key = parsed.type + ":" + parsed.name + "@" + std::to_string(size.cx) + "x" +
                          std::to_string(size.cy) + "." + os::ShownLanguage();
  if (const auto found = images_.find(key); found != images_.end()) {
    return found->second;
  }
  std::shared_ptr<const Image> image = bytes ? Image::Decode(*bytes, size) : nullptr;
  if (!image) {
    ToolkitLog("toolkit", "SApplication::GetImage", "cannot load the image " + std::string(reference));
  }
  images_.emplace(key, image);
  return image;
}

std::shared_ptr<const LazyImage> SApplication::GetArt(std::string_view reference) {
  ResourceReference parsed;
  const std::optional<std::string_view> bytes = FindImageBytes(reference, parsed);
  std::shared_ptr<const LazyImage> art = bytes ? LazyImage::Create(*bytes) : nullptr;
  if (!art) {
    ToolkitLog("toolkit", "SApplication::GetArt", "cannot load the image " + std::string(reference));
  }
  return art;
}

void SApplication::SetUserScale(int percent) {
  userScale_ = percent;
  UpdateScale();
}

void SApplication::UpdateScale() {
  const double desktop = dpiWatch_ ? dpiWatch_->Dpi() / os::XftDpiWatch::kDefaultDpi : 1.0;
  const ScreenScale scale(std::clamp(static_cast<int>(std::lround(desktop * userScale_)), kMinScale, kMaxScale));
  if (scale == scale_) {
    return;
  }
  scale_ = scale;
  // By id, as a subscriber may end others' subscriptions (a window it destroys).
  std::vector<int> ids;
  for (const auto& subscriber : scaleSubscribers_) {
    ids.push_back(subscriber.first);
  }
  for (const int id : ids) {
    const auto found = std::find_if(scaleSubscribers_.begin(), scaleSubscribers_.end(),
                                    [id](const auto& subscriber) { return subscriber.first == id; });
    if (found != scaleSubscribers_.end()) {
      const std::function<void()> onChanged = found->second;
      onChanged();
    }
  }
}

int SApplication::SubscribeScaleChange(std::function<void()> onChanged) {
  const int id = nextScaleSubscription_++;
  scaleSubscribers_.emplace_back(id, std::move(onChanged));
  return id;
}

void SApplication::UnsubscribeScaleChange(int subscription) {
  std::erase_if(scaleSubscribers_, [subscription](const auto& entry) { return entry.first == subscription; });
}

void SApplication::SetNamedIds(std::vector<std::pair<std::string, int>> ids) { namedIds_ = std::move(ids); }

int SApplication::IdOf(std::string_view name) const {
  const auto found = std::find_if(namedIds_.begin(), namedIds_.end(),
                                  [name](const std::pair<std::string, int>& entry) { return entry.first == name; });
  return found == namedIds_.end() ? 0 : found->second;
}

int SApplication::Run() {
  std::unique_ptr<SMessageLoop> messageLoop =
      loopFactory_ ? loopFactory_->CreateMsgLoop(loop_) : std::make_unique<SMessageLoop>(loop_);
  return messageLoop->Run();
}

}  // namespace toolkit
