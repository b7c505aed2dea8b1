#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace toolkit {

class ISkinObj;
class SWindow;

// Makes windows by layout tag and skins by skin-table tag. The standard
// controls and skins are registered by the application; the program adds
// its own controls. Loop thread only.
class ObjectFactory {
 public:
  using WindowMaker = std::function<std::unique_ptr<SWindow>()>;
  using SkinMaker = std::function<std::unique_ptr<ISkinObj>()>;

  // A later registration of the same tag replaces the earlier one.
  void RegisterWindowClass(std::string tag, WindowMaker maker) { windows_[std::move(tag)] = std::move(maker); }
  template <typename Control>
  void RegisterWindowClass() {
    RegisterWindowClass(std::string(Control::kClassName), [] { return std::make_unique<Control>(); });
  }
  void RegisterSkinClass(std::string tag, SkinMaker maker) { skins_[std::move(tag)] = std::move(maker); }

  // nullptr for an unknown tag.
  std::unique_ptr<SWindow> CreateWindowByName(std::string_view tag) const;
  std::unique_ptr<ISkinObj> CreateSkinByName(std::string_view tag) const;

 private:
  std::map<std::string, WindowMaker, std::less<>> windows_;
  std::map<std::string, SkinMaker, std::less<>> skins_;
};

}  // namespace toolkit
