#include "SShellTray.h"

#include <algorithm>

#include "EventTrayNotify.h"
#include "SApplication.h"
#include "TextConversion.h"
#include "ToolkitLog.h"
#include "ValueParsers.h"
#include "WindowApi.h"

namespace controls {

namespace {

// The icon shown when the layout names none that loads.
constexpr std::string_view kFallbackIcon = "ICON_LOGO";
constexpr int kFallbackIconSize = 16;
constexpr int kMaxDuration = 60 * 60 * 1000;

std::shared_ptr<const toolkit::Image> LoadIcon(std::string_view reference, os::SIZE size = {}) {
  toolkit::SApplication* app = toolkit::SApplication::Instance();
  return app != nullptr ? app->GetImage("icon:" + std::string(reference), size) : nullptr;
}

}  // namespace

SShellTray::SShellTray() { RegisterTrayAttributes(); }

// The members take the icon out first, then the message window.
SShellTray::~SShellTray() = default;

void SShellTray::RegisterTrayAttributes() {
  attributes_.Add("icons", [this](std::string_view value) { return LoadIcons(value); });
  attributes_.Add("tip", [this](std::string_view value) { return SetTip(value); });
  attributes_.Add("deficoidx",
                  [this](std::string_view value) { return toolkit::ParseIntInRange(value, 0, 1 << 16, imageIndex_); });
  attributes_.Add("startframe",
                  [this](std::string_view value) { return toolkit::ParseIntInRange(value, 0, 1 << 16, startFrame_); });
  attributes_.Add("duration",
                  [this](std::string_view value) { return toolkit::ParseIntInRange(value, 1, kMaxDuration, duration_); });
}

bool SShellTray::LoadIcons(std::string_view references) {
  images_.clear();
  while (!references.empty()) {
    const std::size_t separator = references.find(';');
    const std::string_view part = references.substr(0, separator);
    references = separator == std::string_view::npos ? std::string_view() : references.substr(separator + 1);
    if (part.empty()) {
      continue;
    }
    if (std::shared_ptr<const toolkit::Image> image = LoadIcon(part)) {
      images_.push_back(std::move(image));
    }
  }
  return true;
}

bool SShellTray::SetTip(std::string_view text) {
  tip_ = os::Utf8ToWide(text);
  if (icon_) {
    icon_->SetTip(tip_);
  }
  return true;
}

void SShellTray::CreateChildren(const pugi::xml_node& node) {
  SWindow::CreateChildren(node);
  if (!icon_) {
    CreateIcon();
  }
}

void SShellTray::CreateIcon() {
  toolkit::SApplication* app = toolkit::SApplication::Instance();
  messageWindow_ = app != nullptr ? SShellTrayMsgWnd::Create(*this) : nullptr;
  if (!messageWindow_) {
    toolkit::ToolkitLog("controls", "SShellTray::CreateIcon", "no message loop for the tray icon");
    return;
  }
  if (imageIndex_ >= static_cast<int>(images_.size())) {
    imageIndex_ = 0;
  }
  icon_ = os::TrayIcon::Create(app->Display(), messageWindow_->Handle(), SShellTrayMsgWnd::kCallbackMessage, kIconId);
  ShowImage(CurrentImage());
  icon_->SetTip(tip_);
  if (!icon_->Add()) {
    toolkit::ToolkitLog("controls", "SShellTray::CreateIcon", "cannot add the tray icon");
  }
}

std::shared_ptr<const toolkit::Image> SShellTray::CurrentImage() const {
  if (images_.empty()) {
    return LoadIcon(kFallbackIcon, {kFallbackIconSize, kFallbackIconSize});
  }
  return images_[static_cast<std::size_t>(imageIndex_)];
}

void SShellTray::ShowImage(const std::shared_ptr<const toolkit::Image>& image) {
  if (icon_ && image) {
    icon_->SetImage(image->Width(), image->Height(), image->ToArgb());
  }
}

bool SShellTray::StartAnimation() {
  return icon_ && os::SetTimer(messageWindow_->Handle(), SShellTrayMsgWnd::kAnimationTimer,
                               static_cast<os::UINT>(duration_));
}

void SShellTray::StopAnimation() {
  if (messageWindow_) {
    os::KillTimer(messageWindow_->Handle(), SShellTrayMsgWnd::kAnimationTimer);
  }
}

void SShellTray::OnNextFrame() {
  if (images_.empty()) {
    return;
  }
  const int last = static_cast<int>(images_.size()) - 1;
  imageIndex_ = imageIndex_ < last ? imageIndex_ + 1 : std::min(startFrame_, last);
  ShowImage(images_[static_cast<std::size_t>(imageIndex_)]);
}

void SShellTray::OnTrayNotify(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  EventTrayNotify event(this, message, wParam, lParam);
  FireEvent(event);
}

void SShellTray::OnReAddIcon() {
  if (icon_) {
    icon_->Remove();
    icon_->Add();
  }
}

}  // namespace controls
