#include "SMenu.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "SApplication.h"
#include "SMenuWindow.h"
#include "ToolkitLog.h"
#include "Translation.h"
#include "ValueParsers.h"
#include "WindowApi.h"

namespace toolkit {

namespace {

constexpr std::string_view kMenuTag = "menu";
constexpr std::string_view kItemTag = "item";
constexpr std::string_view kSeparatorTag = "sep";
constexpr std::string_view kSubmenuTag = "submenu";
constexpr std::string_view kRadioAttribute = "radio";
constexpr std::string_view kCheckAttribute = "check";
constexpr std::string_view kTextAttribute = "text";
// WM_COMMAND carries the id in the low word of wParam; the items that open
// submenus have ids above, which no command can have.
constexpr int kLargestItemId = 0xFFFF;
constexpr int kFirstOpenerId = kLargestItemId + 1;
constexpr char kArrow[] = "  ▸";
constexpr char kChosenMark[] = "• ";
constexpr char kNotChosenMark[] = "◦ ";
// A tick while on, as narrow a blank while off: the text stays in place and
// keeps the room that a menu of fixed width gives it.
constexpr char kCheckedMark[] = "√";
constexpr char kUncheckedMark[] = "  ";

// The parts of the host layout a menu becomes:
//   <soui ...host...><root ...frame...> <window ...item...>text</window> <window ...separator.../> </root></soui>
enum Part : std::size_t { kHost, kFrame, kItem, kSeparator, kPartCount };

struct MenuAttribute {
  std::string_view name;
  Part part;
  std::string_view windowAttribute;
  // Appended to the value: the text offset is the item's left padding.
  std::string_view suffix = {};
};

constexpr MenuAttribute kMenuAttributes[] = {
    {"width", kHost, "width"},
    {"margin", kFrame, "padding"},
    {"bkgndSkin", kFrame, "skin"},
    {"background", kFrame, "background"},
    {"itemHeight", kItem, "height"},
    {"textOffset", kItem, "padding", ",0,0,0"},
    {"itemSkin", kItem, "skin"},
    {"face", kItem, "face"},
    {"fontSize", kItem, "fontSize"},
    {"weight", kItem, "weight"},
    {"color", kItem, "color"},
    {"colorHover", kItem, "colorHover"},
    {"colorPressed", kItem, "colorPressed"},
    {"colorDisabled", kItem, "colorDisabled"},
    {"cursor", kItem, "cursor"},
    {"sepHeight", kSeparator, "height"},
    {"sepSkin", kSeparator, "skin"},
    {"sepColor", kSeparator, "background"},
};

struct Default {
  Part part;
  std::string_view name;
  std::string_view value;
};

// What every menu starts from: a window of its own the window manager
// leaves alone, as high as its items, which stack across its whole width.
constexpr Default kDefaults[] = {
    {kHost, "unmanaged", "1"},   {kHost, "height", "content"},  {kFrame, "layout", "vbox"},
    {kItem, "width", "full"},    {kItem, "valign", "center"},   {kSeparator, "width", "full"},
    {kSeparator, "height", "1"},
};

using Attributes = std::vector<std::pair<std::string, std::string>>;

void Log(std::string_view reference, std::string_view text) {
  ToolkitLog("toolkit", "SMenu::LoadMenu", std::string(reference) + ": " + std::string(text));
}

// Sets or replaces one attribute of a layout element.
void Set(pugi::xml_node node, const std::string& name, const std::string& value) {
  pugi::xml_attribute attribute = node.attribute(name.c_str());
  if (!attribute) {
    attribute = node.append_attribute(name.c_str());
  }
  attribute.set_value(value.c_str());
}

void SetAll(pugi::xml_node node, const Attributes& attributes) {
  for (const auto& [name, value] : attributes) {
    Set(node, name, value);
  }
}

// The defaults and the <menu> element's attributes, sorted by the part they go to.
std::array<Attributes, kPartCount> PartAttributes(const pugi::xml_node& menu, std::string_view reference) {
  std::array<Attributes, kPartCount> parts;
  for (const Default& entry : kDefaults) {
    parts[entry.part].emplace_back(entry.name, entry.value);
  }
  for (const pugi::xml_attribute& attribute : menu.attributes()) {
    const std::string_view name = attribute.name();
    const auto* found = std::find_if(std::begin(kMenuAttributes), std::end(kMenuAttributes),
                                     [name](const MenuAttribute& known) { return known.name == name; });
    if (found == std::end(kMenuAttributes)) {
      Log(reference, "unknown menu attribute " + std::string(name));
      continue;
    }
    parts[found->part].emplace_back(found->windowAttribute, attribute.value() + std::string(found->suffix));
  }
  return parts;
}

// Whether an item has an id that WM_COMMAND can carry.
bool HasCommandId(const pugi::xml_node& item) {
  int id = 0;
  return ParseIntInRange(item.attribute("id").value(), 1, kLargestItemId, id);
}

// Whether an attribute is the menu's own rather than a window's.
bool IsMenuAttribute(std::string_view name) {
  return name == kRadioAttribute || name == kCheckAttribute || name == kTextAttribute;
}

// A window for an item or separator: the menu's attributes for its part,
// then the element's own, then `text`.
pugi::xml_node AddWindow(pugi::xml_node frame, const Attributes& partAttributes, const pugi::xml_node& element,
                         const std::string& text) {
  pugi::xml_node window = frame.append_child("window");
  SetAll(window, partAttributes);
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    if (!IsMenuAttribute(attribute.name())) {
      Set(window, attribute.name(), attribute.value());
    }
  }
  window.text().set(text.c_str());
  return window;
}

std::string MarkedText(SMenu::Mark mark, bool isOn, const std::string& text) {
  if (mark == SMenu::Mark::kCheck) {
    return (isOn ? kCheckedMark : kUncheckedMark) + text;
  }
  return (isOn ? kChosenMark : kNotChosenMark) + text;
}

// The mark an item asks for, if any.
std::optional<SMenu::Mark> MarkOf(const pugi::xml_node& item) {
  if (item.attribute(kRadioAttribute.data()).as_bool()) {
    return SMenu::Mark::kRadio;
  }
  if (item.attribute(kCheckAttribute.data()).as_bool()) {
    return SMenu::Mark::kCheck;
  }
  return std::nullopt;
}

}  // namespace

class SMenu::Builder {
 public:
  Builder(SMenu& menu, std::string_view reference, const pugi::xml_node& element)
      : menu_(menu), reference_(reference), element_(element), parts_(PartAttributes(element, reference)) {}

  // Fills the menu's layouts and radio items; false as LoadMenu says.
  bool Build() { return BuildLayout(element_, menu_.layout_, kTopLevel); }

 private:
  static constexpr bool kTopLevel = true;

  // Fills `layout` with the host layout of a menu's children; false when an
  // item has no usable id or there is no item.
  bool BuildLayout(const pugi::xml_node& element, pugi::xml_document& layout, bool isTopLevel) {
    pugi::xml_node host = layout.append_child("soui");
    SetAll(host, parts_[kHost]);
    pugi::xml_node frame = host.append_child("root");
    SetAll(frame, parts_[kFrame]);
    int items = 0;
    for (const pugi::xml_node& child : element.children()) {
      if (child.type() != pugi::node_element) {
        continue;
      }
      const std::string_view tag = child.name();
      if (tag == kSeparatorTag) {
        AddWindow(frame, parts_[kSeparator], child, child.text().get());
      } else if (tag == kItemTag || (tag == kSubmenuTag && isTopLevel)) {
        if (!(tag == kItemTag ? AddItem(frame, child) : AddSubmenu(frame, child))) {
          return false;
        }
        ++items;
      } else {
        Log(reference_, "unknown menu element " + std::string(tag));
      }
    }
    if (items == 0) {
      Log(reference_, "no item");
    }
    return items > 0;
  }

  bool AddItem(pugi::xml_node frame, const pugi::xml_node& item) {
    if (!HasCommandId(item)) {
      Log(reference_, "an item without an id from 1 to 65535");
      return false;
    }
    pugi::xml_node window = AddWindow(frame, parts_[kItem], item, item.text().get());
    if (const std::optional<Mark> mark = MarkOf(item)) {
      // Windows translate their texts as they load; a marked text is
      // translated here, before its mark, as the mark has no translation.
      const std::string text = os::Translate(item.text().get());
      menu_.markedItems_.push_back({item.attribute("id").as_int(), *mark, text, window});
      window.text().set(MarkedText(*mark, false, text).c_str());
    }
    return true;
  }

  bool AddSubmenu(pugi::xml_node frame, const pugi::xml_node& submenu) {
    const int openerId = kFirstOpenerId + static_cast<int>(menu_.submenus_.size());
    // Translated before its arrow, as a radio item's text is.
    pugi::xml_node opener = AddWindow(frame, parts_[kItem], submenu,
                                      os::Translate(submenu.attribute(kTextAttribute.data()).value()) + kArrow);
    Set(opener, "id", std::to_string(openerId));
    auto layout = std::make_unique<pugi::xml_document>();
    if (!BuildLayout(submenu, *layout, !kTopLevel)) {
      return false;
    }
    menu_.submenus_.push_back({openerId, std::move(layout)});
    return true;
  }

  SMenu& menu_;
  std::string_view reference_;
  const pugi::xml_node element_;
  const std::array<Attributes, kPartCount> parts_;
};

bool SMenu::LoadMenu(std::string_view reference) {
  reference_ = reference;
  Forget();
  const SApplication* app = SApplication::Instance();
  const auto bytes = app != nullptr ? app->LoadResource(reference) : std::nullopt;
  pugi::xml_document menu;
  if (!bytes || !menu.load_buffer(bytes->data(), bytes->size())) {
    Log(reference, "no such resource, or not XML");
    return false;
  }
  if (std::string_view(menu.document_element().name()) != kMenuTag) {
    Log(reference, "no <menu>");
    return false;
  }
  if (!Builder(*this, reference, menu.document_element()).Build()) {
    Forget();
    return false;
  }
  return true;
}

void SMenu::Forget() {
  layout_.reset();
  submenus_.clear();
  markedItems_.clear();
}

bool SMenu::CheckMenuRadioItem(int first, int last, int checkedId) {
  const auto isInRange = [first, last](const MarkedItem& item) {
    return item.mark == Mark::kRadio && item.id >= first && item.id <= last;
  };
  if (std::none_of(markedItems_.begin(), markedItems_.end(),
                   [&](const MarkedItem& item) { return item.id == checkedId && isInRange(item); })) {
    return false;
  }
  for (MarkedItem& item : markedItems_) {
    if (isInRange(item)) {
      item.window.text().set(MarkedText(Mark::kRadio, item.id == checkedId, item.text).c_str());
    }
  }
  return true;
}

bool SMenu::SetMenuItemText(int id, const std::string& text) {
  const auto hasId = [id](const pugi::xml_node& node) { return node.attribute("id").as_int() == id; };
  pugi::xml_node item = layout_.find_node(hasId);
  for (std::size_t i = 0; !item && i < submenus_.size(); ++i) {
    item = submenus_[i].layout->find_node(hasId);
  }
  return item && item.text().set(text.c_str());
}

bool SMenu::CheckMenuItem(int id, bool isChecked) {
  const auto found = std::find_if(markedItems_.begin(), markedItems_.end(), [id](const MarkedItem& item) {
    return item.mark == Mark::kCheck && item.id == id;
  });
  if (found == markedItems_.end()) {
    return false;
  }
  found->window.text().set(MarkedText(Mark::kCheck, isChecked, found->text).c_str());
  return true;
}

int SMenu::TrackPopupMenu(os::UINT, int x, int y, os::HWND owner, int) {
  const int chosen = Run({x, y});
  if (chosen != 0 && owner != 0) {
    os::PostMessage(owner, os::WM_COMMAND, static_cast<os::WPARAM>(chosen), 0);
  }
  return chosen;
}

int SMenu::Run(os::POINT point) const {
  SApplication* app = SApplication::Instance();
  if (app == nullptr || !layout_.document_element()) {
    return 0;
  }
  std::vector<int> openerIds;
  for (const Submenu& submenu : submenus_) {
    openerIds.push_back(submenu.openerId);
  }
  SMenuWindow window(reference_, layout_.document_element(), std::move(openerIds));
  if (!window.Popup(point)) {
    return 0;
  }
  const auto isDoneOrWantsSubmenu = [&window] { return window.IsDone() || window.WantedSubmenu() != 0; };
  while (app->Loop().RunUntil(isDoneOrWantsSubmenu) && !window.IsDone()) {
    RunSubmenu(window, window.WantedSubmenu());
  }
  return window.ChosenId();
}

void SMenu::RunSubmenu(SMenuWindow& menu, int openerId) const {
  const auto found = std::find_if(submenus_.begin(), submenus_.end(),
                                  [openerId](const Submenu& submenu) { return submenu.openerId == openerId; });
  if (found == submenus_.end()) {
    menu.ResumeAfterSubmenu();
    return;
  }
  SMenuWindow submenu(reference_, found->layout->document_element());
  if (!submenu.PopupBeside(menu.GetWindowRect(), menu.ItemRect(openerId))) {
    menu.ResumeAfterSubmenu();
    return;
  }
  if (!SApplication::Instance()->Loop().RunUntil([&submenu] { return submenu.IsDone(); })) {
    return;  // a quit request: the menu's own loop ends next
  }
  if (submenu.HasReturned()) {
    menu.ResumeAfterSubmenu();
  } else {
    menu.Finish(submenu.ChosenId());
  }
}

}  // namespace toolkit
