#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "Color.h"
#include "ISkinObj.h"

namespace toolkit {

// Four states, each drawn by another skin of the pool or filled with a
// colour, or left empty.
//
//   <group name="skin_main_menu_item" hover="skin_main_menu_item_hover"/>
//
// Attributes: "normal", "hover", "pushdown", "disabled" (skin names, looked
// up in the application's skin pool when drawn, so a group may name a skin
// declared after it; the named skin draws its first state) and
// "colorNormal", "colorHover", "colorPushDown", "colorDisabled" (used for a
// state whose skin is not named or not found). A state past the last draws
// the last. A group that reaches itself through other groups draws nothing
// the second time round. Loop thread only.
class SSkinGroup : public ISkinObj {
 public:
  static constexpr std::string_view kClassName = "group";

  SSkinGroup();

  void Draw(cairo_t* cr, const os::RECT& rect, int state, double alpha) const override;
  // The size of the first state's skin that is found; 0 x 0 without one.
  os::SIZE GetSkinSize() const override;
  int GetStates() const override { return kStates; }

 private:
  static constexpr int kStates = 4;

  struct Look {
    std::string skin;
    std::optional<Color> color;
  };

  // The pool's skin for `look`, or nullptr.
  static std::shared_ptr<const ISkinObj> SkinOf(const Look& look);
  void RegisterState(SkinState state, std::string skinAttribute, std::string colorAttribute);

  std::array<Look, kStates> looks_;
  // Set while drawing or measuring, so a cycle of groups ends.
  mutable bool isBusy_ = false;
};

}  // namespace toolkit
