#pragma once

#include <string>
#include <string_view>

#include "SImageButton.h"
#include "SWindow.h"

namespace controls {

// One event entry of the overlay bar ("GameBtn" in layouts): an image
// button with an optional ring behind it and badge over it, a title line and
// a count-down line, both with a shadow. The control builds these children
// from a built-in template filled with its attributes when the layout creates
// it; the owner then changes the children directly (see Parts).
//
//   <GameBtn name="helltide_option" title="地狱狂潮" btnSkin="btn_helltide_close"
//            titleClass="title_font" titleBlackClass="title_font_black" .../>
//
// Attributes (read once, when the children are made): "title", "time",
// "tip" (the button's tooltip), "titleClass", "titleBlackClass",
// "timeClass", "timeBlackClass", "btnSkin", "activedSkin" (the ring) and
// "alreadyAppearedSkin" (the badge); ring and badge start hidden. Values are
// escaped into the template, so any text (a title with a quotation mark or
// "<") shows as it is given. Loop thread only.
class GameBtn : public toolkit::SWindow {
 public:
  static constexpr std::string_view kClassName = "GameBtn";

  // The template's children; all nullptr when the template could not be made.
  // Owned by the control's tree.
  struct Parts {
    toolkit::SImageButton* btn = nullptr;
    toolkit::SWindow* title = nullptr;
    toolkit::SWindow* titleBlack = nullptr;
    toolkit::SWindow* time = nullptr;
    toolkit::SWindow* timeBlack = nullptr;
    toolkit::SWindow* status = nullptr;
    toolkit::SWindow* actived = nullptr;
  };

  GameBtn();

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  // Makes the template's children, then the layout's own.
  void CreateChildren(const pugi::xml_node& node) override;

  const Parts& GetParts() const { return parts_; }

 private:
  struct Values {
    std::string title;
    std::string time;
    std::string tip;
    std::string titleClass;
    std::string titleBlackClass;
    std::string timeClass;
    std::string timeBlackClass;
    std::string activedSkin;
    std::string btnSkin;
    std::string alreadyAppearedSkin;
  };

  void RegisterValue(std::string name, std::string& target);
  // The template with every placeholder replaced.
  std::string FilledTemplate() const;
  void CreateTemplateChildren();
  void FindParts();

  Values values_;
  Parts parts_;
};

}  // namespace controls
