#include "SMenu.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>
#include <vector>

#include "SApplication.h"
#include "SMenuWindow.h"
#include "ToolkitLog.h"
#include "ValueParsers.h"
#include "WindowApi.h"

namespace toolkit {

namespace {

constexpr std::string_view kMenuTag = "menu";
constexpr std::string_view kItemTag = "item";
constexpr std::string_view kSeparatorTag = "sep";
// WM_COMMAND carries the id in the low word of wParam.
constexpr int kLargestItemId = 0xFFFF;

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

// A window for an item or separator: the menu's attributes for its part,
// then the element's own, then the element's text.
void AddWindow(pugi::xml_node frame, const Attributes& partAttributes, const pugi::xml_node& element) {
  pugi::xml_node window = frame.append_child("window");
  SetAll(window, partAttributes);
  for (const pugi::xml_attribute& attribute : element.attributes()) {
    Set(window, attribute.name(), attribute.value());
  }
  window.text().set(element.text().get());
}

// Fills `layout` with the host layout of `menu`; false when an item has no
// usable id or there is no item.
bool BuildLayout(const pugi::xml_node& menu, std::string_view reference, pugi::xml_document& layout) {
  const std::array<Attributes, kPartCount> parts = PartAttributes(menu, reference);
  pugi::xml_node host = layout.append_child("soui");
  SetAll(host, parts[kHost]);
  pugi::xml_node frame = host.append_child("root");
  SetAll(frame, parts[kFrame]);
  int items = 0;
  for (const pugi::xml_node& element : menu.children()) {
    if (element.type() != pugi::node_element) {
      continue;
    }
    const std::string_view tag = element.name();
    if (tag == kSeparatorTag) {
      AddWindow(frame, parts[kSeparator], element);
    } else if (tag != kItemTag) {
      Log(reference, "unknown menu element " + std::string(tag));
    } else if (HasCommandId(element)) {
      AddWindow(frame, parts[kItem], element);
      ++items;
    } else {
      Log(reference, "an item without an id from 1 to 65535");
      return false;
    }
  }
  if (items == 0) {
    Log(reference, "no item");
  }
  return items > 0;
}

}  // namespace

bool SMenu::LoadMenu(std::string_view reference) {
  reference_ = reference;
  layout_.reset();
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
  if (!BuildLayout(menu.document_element(), reference, layout_)) {
    layout_.reset();
    return false;
  }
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
  SMenuWindow window(reference_, layout_.document_element());
  if (!window.Popup(point)) {
    return 0;
  }
  app->Loop().RunUntil([&window] { return window.IsDone(); });
  return window.ChosenId();
}

}  // namespace toolkit
