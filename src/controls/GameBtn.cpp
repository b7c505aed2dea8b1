#include "GameBtn.h"

#include <pugixml.hpp>

#include "MarkupText.h"
#include "SApplication.h"
#include "ToolkitLog.h"

namespace controls {

namespace {

// The entry's children: the ring (under the button), the button, the badge
// (over the button's lower part), then the title and count-down lines, each a
// black twin 2 pixels right and down drawn first as the shadow.
constexpr std::string_view kTemplate = R"(<window x="center" y="center" width="68" height="120">
  <img name="actived" x="7" y="7" width="53" height="53" {{activedSkin}} visible="0"/>
  <imgbtn name="btn" x="0" y="0" width="68" height="68" skin="{{btnSkin}}" tip="{{tip}}"/>
  <img name="status" x="prev.left+12" y="prev.top+49" width="44" height="20" {{alreadyAppearedSkin}} visible="0"/>
  <window x="0" y="prev.bottom+0" right="2" height="21" align="center" valign="center">
    <text name="title_black" x="2" y="2" right="0" bottom="0" align="center" valign="center" text="{{title}}" class="{{strTitleBlackClass}}"/>
    <text name="title" x="0" y="0" width="full" height="full" align="center" valign="center" text="{{title}}" class="{{strTitleClass}}"/>
  </window>
  <window x="0" y="prev.bottom+4" right="2" height="21" align="center" valign="center">
    <text name="time_black" x="2" y="2" right="0" bottom="0" align="center" valign="center" text="{{time}}" class="{{strTimeBlackClass}}"/>
    <text name="time" x="0" y="0" width="full" height="full" align="center" valign="center" text="{{time}}" class="{{strTimeClass}}"/>
  </window>
</window>)";

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view markup) {
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + markup.size())) {
    text.replace(at, placeholder.size(), markup);
  }
}

// Every value lands inside an attribute of the template, so it is escaped:
// a title with a quotation mark or "<" reads as that title.
void ReplaceAllWithText(std::string& text, std::string_view placeholder, std::string_view value) {
  ReplaceAll(text, placeholder, os::EscapeMarkup(value));
}

// A skin attribute only when there is a skin to name.
std::string SkinAttribute(const std::string& skin) {
  return skin.empty() ? std::string() : "skin=\"" + os::EscapeMarkup(skin) + "\"";
}

}  // namespace

GameBtn::GameBtn() {
  RegisterValue("title", values_.title);
  RegisterValue("time", values_.time);
  RegisterValue("tip", values_.tip);
  RegisterValue("titleClass", values_.titleClass);
  RegisterValue("titleBlackClass", values_.titleBlackClass);
  RegisterValue("timeClass", values_.timeClass);
  RegisterValue("timeBlackClass", values_.timeBlackClass);
  RegisterValue("activedSkin", values_.activedSkin);
  RegisterValue("btnSkin", values_.btnSkin);
  RegisterValue("alreadyAppearedSkin", values_.alreadyAppearedSkin);
}

void GameBtn::RegisterValue(std::string name, std::string& target) {
  attributes_.Add(std::move(name), [&target](std::string_view value) {
    target = std::string(value);
    return true;
  });
}

void GameBtn::CreateChildren(const pugi::xml_node& node) {
  CreateTemplateChildren();
  SWindow::CreateChildren(node);
}

std::string GameBtn::FilledTemplate() const {
  std::string text(kTemplate);
  ReplaceAllWithText(text, "{{title}}", values_.title);
  ReplaceAllWithText(text, "{{time}}", values_.time);
  ReplaceAllWithText(text, "{{tip}}", values_.tip);
  ReplaceAllWithText(text, "{{strTitleClass}}", values_.titleClass);
  ReplaceAllWithText(text, "{{strTitleBlackClass}}", values_.titleBlackClass);
  ReplaceAllWithText(text, "{{strTimeClass}}", values_.timeClass);
  ReplaceAllWithText(text, "{{strTimeBlackClass}}", values_.timeBlackClass);
  ReplaceAllWithText(text, "{{btnSkin}}", values_.btnSkin);
  ReplaceAll(text, "{{activedSkin}}", SkinAttribute(values_.activedSkin));
  ReplaceAll(text, "{{alreadyAppearedSkin}}", SkinAttribute(values_.alreadyAppearedSkin));
  return text;
}

void GameBtn::CreateTemplateChildren() {
  const toolkit::SApplication* app = toolkit::SApplication::Instance();
  const std::string text = FilledTemplate();
  pugi::xml_document document;
  if (!document.load_buffer(text.data(), text.size()) || !document.document_element()) {
    toolkit::ToolkitLog("controls", "GameBtn::CreateChildren", "the attributes break the template of " + GetName());
    return;
  }
  std::unique_ptr<toolkit::SWindow> root = app != nullptr ? app->CreateWindowByName("window") : nullptr;
  if (!root) {
    return;
  }
  InsertChild(std::move(root))->InitFromXml(document.document_element());
  FindParts();
}

void GameBtn::FindParts() {
  parts_ = {
      .btn = FindChildByName2<toolkit::SImageButton>("btn"),
      .title = FindChildByName("title"),
      .titleBlack = FindChildByName("title_black"),
      .time = FindChildByName("time"),
      .timeBlack = FindChildByName("time_black"),
      .status = FindChildByName("status"),
      .actived = FindChildByName("actived"),
  };
}

}  // namespace controls
