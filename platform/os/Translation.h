#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace os {

// The program's texts in the user's language, through gettext: the message
// ids are the program's own texts (Chinese, UTF-8) and each catalogue is
// <folder>/<language>/LC_MESSAGES/emberwatch.mo. The locale decides
// (LANGUAGE, LC_ALL, LC_MESSAGES, LANG, after setlocale(LC_ALL, "")); a
// Chinese or unknown locale, or a missing catalogue, leaves every text as
// it is.
//
// Bind once at start on the UI thread, before any window is made; from then
// on any thread may translate.
void BindTranslations(const std::filesystem::path& folder);

// Where the program's catalogues are: "locale" beside the executable (a
// build tree), else "share/locale" of its installation prefix.
std::filesystem::path TranslationsFolder();

// `text` in the user's language; `text` itself when it has no translation.
std::string Translate(std::string_view text);
std::wstring Translate(std::wstring_view text);

// The language the texts are shown in, as a BCP 47 tag: the catalogue's own
// ("en") when one translates, else "zh-CN", the texts' own.
std::string ShownLanguage();

}  // namespace os
