#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

#include "Color.h"
#include "Font.h"
#include "ISkinObj.h"

namespace toolkit {

class ObjectFactory;
class ResourceProvider;

// What every window of the program starts from: the default font, the skin
// pool, the style classes and the string and colour tables. Loaded from a
// UI definition resource:
//
//   <uidef>
//     <font face="微软雅黑" size="15"/>
//     <skin src="values:skin"/>  <color src="values:color"/>  <string src="values:string"/>
//     <style>
//       <class name="normalbtn" color="#385e8b" colorDisabled="#91a7c0" cursor="hand"/>
//     </style>
//   </uidef>
//
// A value table is `<string><loading>正在加载中 ...</loading></string>`
// (colours alike); a skin table holds one element per skin, its tag naming
// the skin kind. Values refer to the tables as "@string/loading" and
// "@color/red". Loop thread only.
class UiDefinition {
 public:
  using StyleClass = std::vector<std::pair<std::string, std::string>>;

  // Adds what the definition gives; later definitions add to earlier ones
  // (a name already known keeps its first meaning). Problems (unknown skin
  // kinds, refused values, missing tables) are appended to `problems`.
  void Load(const pugi::xml_node& uidef, const ResourceProvider& resources, const ObjectFactory& factory,
            std::vector<std::string>& problems);
  // Adds skins from a skin table (also used for layouts' own skins).
  void LoadSkins(const pugi::xml_node& table, const ObjectFactory& factory, std::vector<std::string>& problems);

  const Font& DefaultFont() const { return defaultFont_; }
  std::shared_ptr<const ISkinObj> GetSkin(std::string_view name) const;
  const StyleClass* GetStyleClass(std::string_view name) const;
  // "@string/x" and "@color/x" from the tables; any other text as it is.
  // A reference to a missing entry gives nullopt.
  std::optional<std::string> Resolve(std::string_view value) const;

 private:
  void LoadTable(const pugi::xml_node& element, std::map<std::string, std::string, std::less<>>& table, std::vector<std::string>& problems);
  void LoadStyles(const pugi::xml_node& style);

  Font defaultFont_;
  std::map<std::string, std::shared_ptr<const ISkinObj>, std::less<>> skins_;
  std::map<std::string, StyleClass, std::less<>> styles_;
  std::map<std::string, std::string, std::less<>> strings_;
  std::map<std::string, std::string, std::less<>> colors_;
};

}  // namespace toolkit
