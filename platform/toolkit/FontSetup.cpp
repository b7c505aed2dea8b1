#include "FontSetup.h"

#include <fontconfig/fontconfig.h>
#include <glib.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace toolkit {

namespace {

constexpr std::array<std::string_view, 3> kAliases{"微软雅黑", "Microsoft YaHei", "Microsoft YaHei UI"};
constexpr std::array<std::string_view, 3> kPreferredFaces{"WenQuanYi Micro Hei", "Noto Sans CJK SC",
                                                          "WenQuanYi Zen Hei"};
constexpr const char* kChineseFacesPattern = ":lang=zh-cn";

// Every family name (all languages) of the installed faces that cover Chinese, sorted.
std::vector<std::string> ChineseFamilies(FcConfig* config) {
  const std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(
      FcNameParse(reinterpret_cast<const FcChar8*>(kChineseFacesPattern)), &FcPatternDestroy);
  const std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(FcObjectSetBuild(FC_FAMILY, nullptr),
                                                                            &FcObjectSetDestroy);
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
      pattern && objects ? FcFontList(config, pattern.get(), objects.get()) : nullptr, &FcFontSetDestroy);
  std::vector<std::string> families;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    for (int id = 0; FcPatternGetString(fonts->fonts[i], FC_FAMILY, id, &family) == FcResultMatch; ++id) {
      families.emplace_back(reinterpret_cast<const char*>(family));
    }
  }
  std::sort(families.begin(), families.end());
  return families;
}

std::optional<std::string> ChooseFace(const std::vector<std::string>& installed) {
  for (const std::string_view face : kPreferredFaces) {
    if (std::binary_search(installed.begin(), installed.end(), face)) {
      return std::string(face);
    }
  }
  if (installed.empty()) {
    return std::nullopt;
  }
  return installed.front();
}

// Fontconfig rules that put `face` before each alias, bound as strongly as
// the name asked for, so it wins over faces chosen for the locale's language.
std::string AliasRules(const std::string& face) {
  gchar* escaped = g_markup_escape_text(face.c_str(), static_cast<gssize>(face.size()));
  std::string rules = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
  for (const std::string_view alias : kAliases) {
    rules.append("  <alias binding=\"same\"><family>")
        .append(alias)
        .append("</family><prefer><family>")
        .append(escaped)
        .append("</family></prefer></alias>\n");
  }
  rules.append("</fontconfig>\n");
  g_free(escaped);
  return rules;
}

bool AddAliases() {
  FcConfig* config = FcConfigGetCurrent();
  if (!config) {
    return false;
  }
  const std::optional<std::string> face = ChooseFace(ChineseFamilies(config));
  if (!face) {
    return false;
  }
  const std::string rules = AliasRules(*face);
  return FcConfigParseAndLoadFromMemory(config, reinterpret_cast<const FcChar8*>(rules.c_str()), FcTrue) == FcTrue;
}

}  // namespace

bool SetUpFonts() {
  static const bool isSetUp = AddAliases();
  return isSetUp;
}

}  // namespace toolkit
