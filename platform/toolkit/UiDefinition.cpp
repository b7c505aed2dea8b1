#include "UiDefinition.h"

#include "ObjectFactory.h"
#include "ResourceProvider.h"
#include "Translation.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

constexpr std::string_view kStringPrefix = "@string/";
constexpr std::string_view kColorPrefix = "@color/";

// The element holding a table: the `src` resource's root, or the element itself.
pugi::xml_node TableOf(const pugi::xml_node& element, const ResourceProvider& resources, pugi::xml_document& document,
                       std::vector<std::string>& problems) {
  const pugi::xml_attribute source = element.attribute("src");
  if (!source) {
    return element;
  }
  const auto bytes = resources.Find(std::string_view(source.value()));
  if (!bytes || !document.load_buffer(bytes->data(), bytes->size())) {
    problems.push_back(std::string("cannot load the table ") + source.value());
    return {};
  }
  return document.document_element();
}

}  // namespace

void UiDefinition::Load(const pugi::xml_node& uidef, const ResourceProvider& resources, const ObjectFactory& factory,
                        std::vector<std::string>& problems) {
  // Skins come last, so their values may name the tables wherever these stand.
  for (const pugi::xml_node& element : uidef.children()) {
    const std::string_view tag = element.name();
    pugi::xml_document document;
    if (tag == "font") {
      defaultFont_.face = element.attribute("face").as_string(defaultFont_.face.c_str());
      defaultFont_.size = element.attribute("size").as_int(defaultFont_.size);
    } else if (tag == "string") {
      LoadTable(TableOf(element, resources, document, problems), strings_, problems);
    } else if (tag == "color") {
      LoadTable(TableOf(element, resources, document, problems), colors_, problems);
    } else if (tag == "style") {
      LoadStyles(element);
    } else if (tag != "skin" && element.type() == pugi::node_element) {
      problems.push_back("unknown UI definition element " + std::string(tag));
    }
  }
  for (const pugi::xml_node& element : uidef.children("skin")) {
    pugi::xml_document document;
    LoadSkins(TableOf(element, resources, document, problems), factory, problems);
  }
}

void UiDefinition::LoadSkins(const pugi::xml_node& table, const ObjectFactory& factory,
                             std::vector<std::string>& problems) {
  for (const pugi::xml_node& element : table.children()) {
    if (element.type() != pugi::node_element) {
      continue;
    }
    const std::string name = element.attribute("name").value();
    std::unique_ptr<ISkinObj> skin = factory.CreateSkinByName(element.name());
    if (!skin || name.empty()) {
      problems.push_back("cannot make the skin " + name + " of kind " + element.name());
      continue;
    }
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      const std::optional<std::string> value = Resolve(attribute.value());
      if (std::string_view(attribute.name()) != "name" && (!value || !skin->SetAttribute(attribute.name(), *value))) {
        problems.push_back("skin " + name + ": refused " + attribute.name() + "=\"" + attribute.value() + "\"");
      }
    }
    skins_.try_emplace(name, std::move(skin));
  }
}

void UiDefinition::LoadTable(const pugi::xml_node& element, std::map<std::string, std::string, std::less<>>& table,
                             std::vector<std::string>& problems) {
  for (const pugi::xml_node& entry : element.children()) {
    if (entry.type() != pugi::node_element) {
      continue;
    }
    if (!table.try_emplace(entry.name(), entry.text().get()).second) {
      problems.push_back(std::string("duplicate value ") + entry.name());
    }
  }
}

void UiDefinition::LoadStyles(const pugi::xml_node& style) {
  for (const pugi::xml_node& element : style.children("class")) {
    StyleClass attributes;
    for (const pugi::xml_attribute& attribute : element.attributes()) {
      if (std::string_view(attribute.name()) != "name") {
        attributes.emplace_back(attribute.name(), attribute.value());
      }
    }
    styles_.try_emplace(element.attribute("name").value(), std::move(attributes));
  }
}

std::shared_ptr<const ISkinObj> UiDefinition::GetSkin(std::string_view name) const {
  const auto found = skins_.find(name);
  return found == skins_.end() ? nullptr : found->second;
}

const UiDefinition::StyleClass* UiDefinition::GetStyleClass(std::string_view name) const {
  const auto found = styles_.find(name);
  return found == styles_.end() ? nullptr : &found->second;
}

std::optional<std::string> UiDefinition::Resolve(std::string_view value) const {
  const auto lookUp = [&](const std::map<std::string, std::string, std::less<>>& table,
                          std::string_view key) -> std::optional<std::string> {
    const auto found = table.find(key);
    return found == table.end() ? std::nullopt : std::optional<std::string>(found->second);
  };
  if (value.starts_with(kStringPrefix)) {
    // The string table holds texts people read, in the program's own words.
    const std::optional<std::string> text = lookUp(strings_, value.substr(kStringPrefix.size()));
    return text ? std::optional<std::string>(os::Translate(*text)) : std::nullopt;
  }
  if (value.starts_with(kColorPrefix)) {
    return lookUp(colors_, value.substr(kColorPrefix.size()));
  }
  return std::string(value);
}

}  // namespace toolkit
