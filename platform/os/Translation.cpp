#include "Translation.h"

#include <libintl.h>

#include <algorithm>
#include <system_error>

#include "ModulePath.h"
#include "TextConversion.h"

namespace os {

namespace {

constexpr const char* kDomain = "emberwatch";
constexpr const char* kOwnLanguage = "zh-CN";
constexpr std::string_view kLanguageField = "\nLanguage: ";

}  // namespace

void BindTranslations(const std::filesystem::path& folder) {
  bindtextdomain(kDomain, folder.c_str());
  bind_textdomain_codeset(kDomain, "UTF-8");
}

std::filesystem::path TranslationsFolder() {
  const std::filesystem::path beside = ExecutableFolder() / "locale";
  std::error_code ignored;
  return std::filesystem::is_directory(beside, ignored) ? beside
                                                        : ExecutableFolder().parent_path() / "share" / "locale";
}

std::string Translate(std::string_view text) {
  // The empty id names the catalogue's header, never a text.
  if (text.empty()) {
    return {};
  }
  const std::string id(text);
  return dgettext(kDomain, id.c_str());
}

std::wstring Translate(std::wstring_view text) { return Utf8ToWide(Translate(WideToUtf8(text))); }

std::string ShownLanguage() {
  // The header of the catalogue in use, empty id's translation; the id itself
  // when there is none.
  const std::string_view header = dgettext(kDomain, "");
  const std::size_t field = header.find(kLanguageField);
  if (field == std::string_view::npos) {
    return kOwnLanguage;
  }
  const std::string_view rest = header.substr(field + kLanguageField.size());
  std::string language(rest.substr(0, rest.find('\n')));
  std::replace(language.begin(), language.end(), '_', '-');  // pt_BR is pt-BR
  return language.empty() ? kOwnLanguage : language;
}

}  // namespace os
