#include "WebCommandManager.h"

#include <algorithm>
#include <memory>

#include "DesktopWindows.h"
#include "JsonText.h"
#include "OstrelBrowserDialog.h"

namespace ui {

namespace {

enum Command : std::int32_t { kClose = 1, kJump = 5, kResize = 6 };
// The frame the dialog adds around the page's box.
constexpr int kFrame = 34;
// No box is larger than a screen: a page cannot make a window the X server
// (or our memory) refuses.
constexpr int kMaxBoxSide = 8192;

struct BoxSize {
  int width = 0;
  int height = 0;
};

// "box_size" as [width, height] of integers; 0 x 0 for anything else.
BoxSize BoxSizeOf(const Json::Value& argument) {
  const Json::Value& size = argument.isObject() ? argument["box_size"] : Json::Value::nullSingleton();
  if (!size.isArray() || size.size() != 2 || !size[0].isInt() || !size[1].isInt()) {
    return {};
  }
  return {std::clamp(size[0].asInt(), 0, kMaxBoxSide), std::clamp(size[1].asInt(), 0, kMaxBoxSide)};
}

// What the dialog is centred on: its owner, else the active window, when
// shown and not minimised; otherwise the work area nearest the dialog.
std::optional<os::RECT> ReferenceRect(os::DesktopWindows& desktop, os::HWND dialog) {
  os::HWND reference = desktop.GetOwner(dialog);
  if (reference == 0) {
    reference = desktop.GetForegroundWindow();
  }
  os::RECT rect;
  if (reference != 0 && desktop.IsWindowVisible(reference) && !desktop.IsIconic(reference) &&
      desktop.GetWindowRect(reference, rect)) {
    return rect;
  }
  if (desktop.GetWorkArea(dialog, rect)) {
    return rect;
  }
  return std::nullopt;
}

}  // namespace

WebCommandManager::WebCommandManager(OstrelBrowserDialog* dialog) : dialog_(dialog) {
  commands_.max_load_factor(1.0F);
  commands_.reserve(8);
  commands_[kClose] = [this](const std::string&) {
    if (dialog_ != nullptr) {
      dialog_->ClosePage();
    }
    return true;
  };
  // A jump's members are read and not acted on: no page of ours sends one.
  commands_[kJump] = [](const std::string& argument) { return json::ParseJsonText(argument).has_value(); };
  commands_[kResize] = [this](const std::string& argument) { return ResizeAndCentre(argument); };
}

bool WebCommandManager::Execute(std::int32_t number, const std::string& argument) {
  const auto command = commands_.find(number);
  return command != commands_.end() && command->second(argument);
}

bool WebCommandManager::OnUrlChanged(const std::wstring&) { return false; }

bool WebCommandManager::OnNavigate(std::int32_t, const std::wstring&) { return true; }

bool WebCommandManager::ResizeAndCentre(const std::string& argument) {
  const std::optional<Json::Value> parsed = json::ParseJsonText(argument);
  if (!parsed) {
    return false;
  }
  if (dialog_ == nullptr) {
    return true;
  }
  const BoxSize box = BoxSizeOf(*parsed);
  // The box is in the page's pixels, which are the dialog's layout pixels.
  const os::SIZE size = dialog_->GetScale().ToScreen(os::SIZE{box.width + kFrame, box.height + kFrame});
  const std::unique_ptr<os::DesktopWindows> desktop = os::DesktopWindows::Open();
  const std::optional<os::RECT> reference = desktop ? ReferenceRect(*desktop, dialog_->Handle()) : std::nullopt;
  if (reference) {
    const int left = (reference->left + reference->right) / 2 - size.cx / 2;
    const int top = (reference->top + reference->bottom) / 2 - size.cy / 2;
    dialog_->SetWindowRect({left, top, left + size.cx, top + size.cy});
  }
  return true;
}

}  // namespace ui
