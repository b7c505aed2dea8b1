#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EmbeddedFiles.h"

namespace toolkit {

// A resource named in a layout. Two forms share the colon:
//   "TYPE:NAME"       -> {type, name, 0}   "LAYOUT:XML_MAINWND"
//   "NAME:SIZE"       -> {"", name, size}  "ICON_LOGO:16" (icons at a pixel size)
//   "TYPE:NAME:SIZE"  -> {type, name, size} "icon:ICON_LOGO:16"
//   "NAME"            -> {"", name, 0}
// With one colon, an all-digit part after it is a size, so a name made of
// digits only cannot be written with its type alone. Texts keep their case.
struct ResourceReference {
  std::string type;
  std::string name;
  int size = 0;
};

// Nullopt for an empty type, name or size where a colon promises one, for
// more than two colons, for a size that is not all digits or does not fit
// an int.
std::optional<ResourceReference> ParseReference(std::string_view reference);

// Finds resources by type and name in embedded files through their
// "index.xml":
//   <resources>
//     <layout name="XML_MAINWND" file="layout/main.xml"/>
//     <icon name="ICON_LOGO" file="image/logo.svg"/>
//   </resources>
// Each element's tag is the type. Types and names compare without ASCII case;
// file paths compare exactly. Use it from the UI thread; it is immutable after
// Init. Returned bytes point into the embedded data, valid forever.
class ResourceProvider {
 public:
  // Reads "index.xml" from `files` and replaces what was known. An entry
  // without a name or file, or whose file is not in `files`, is left out; of
  // two entries with the same type and name the first stays; each such entry
  // gives one line in Problems(). False when there is no index, it does not
  // parse or its root is not <resources>: then nothing is found.
  bool Init(EmbeddedFiles files);

  std::optional<std::string_view> Find(std::string_view type, std::string_view name) const;
  // A reference as ParseReference reads it; it must name a type. A size is
  // ignored (the bytes are the same at every size).
  std::optional<std::string_view> Find(std::string_view reference) const;
  bool Has(std::string_view type, std::string_view name) const;

  // One line per index problem of the last Init, for the start-up log.
  std::vector<std::string> Problems() const { return problems_; }

 private:
  // Adds one index entry, or notes in problems_ why it is left out.
  void AddEntry(std::string_view type, std::string_view name, std::string_view file,
                EmbeddedFiles files);

  // Keys are (type, name) in ASCII lower case.
  std::map<std::pair<std::string, std::string>, std::string_view> resources_;
  std::vector<std::string> problems_;
};

}  // namespace toolkit
