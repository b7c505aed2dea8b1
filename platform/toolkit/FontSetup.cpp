#include "FontSetup.h"

#include <fcntl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <glib.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Font files are read, not mapped, by FreeType. HarfBuzz (pango's shaper)
// maps each font file whole already; FreeType (cairo's rasteriser) mapping
// it again doubled what a CJK face keeps resident (3.7 MiB for WenQuanYi
// Micro Hei's 5 MiB). Through a stream, FreeType reads the tables and
// glyphs it needs into memory of its own instead. This definition takes the
// place of FreeType's own FT_New_Face for the whole process (the
// executable's symbols come first); everything else about opening a face
// is FreeType's FT_Open_Face.
namespace {

unsigned long ReadFontFile(FT_Stream stream, unsigned long offset, unsigned char* buffer, unsigned long count) {
  if (count == 0) {
    return offset > stream->size ? 1 : 0;  // a seek: non-zero is a failure
  }
  unsigned long done = 0;
  while (done < count) {
    const ssize_t got = pread(static_cast<int>(stream->descriptor.value), buffer + done, count - done,
                              static_cast<off_t>(offset + done));
    if (got <= 0) {
      break;
    }
    done += static_cast<unsigned long>(got);
  }
  return done;
}

// FreeType calls this once it is done with the face, or failed to open it.
void CloseFontFile(FT_Stream stream) {
  close(static_cast<int>(stream->descriptor.value));
  delete stream;
}

}  // namespace

extern "C" FT_Error FT_New_Face(FT_Library library, const char* path, FT_Long index, FT_Face* face) {
  if (library == nullptr || path == nullptr || (face == nullptr && index >= 0)) {
    return FT_Err_Invalid_Argument;
  }
  const int file = open(path, O_RDONLY | O_CLOEXEC);
  struct stat status {};
  if (file < 0 || fstat(file, &status) != 0) {
    if (file >= 0) {
      close(file);
    }
    return FT_Err_Cannot_Open_Resource;
  }
  auto* stream = new FT_StreamRec{};
  stream->size = static_cast<unsigned long>(status.st_size);
  stream->descriptor.value = file;
  stream->read = ReadFontFile;
  stream->close = CloseFontFile;
  FT_Open_Args arguments{};
  arguments.flags = FT_OPEN_STREAM;
  arguments.stream = stream;
  return FT_Open_Face(library, &arguments, index, face);
}
