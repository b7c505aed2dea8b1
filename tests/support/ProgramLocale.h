#pragma once

#include <string>

namespace testing_support {

// Puts this process under `locale` the way the program starts: LANG set,
// LANGUAGE, LC_ALL and LC_MESSAGES cleared, setlocale(LC_ALL, "") and the
// program's catalogues (those of the build) bound. Returns the language
// the program then shows (os::ShownLanguage), or "" when the locale is not
// installed. Engines started from then on get that language.
std::string UseProgramLocale(const std::string& locale);

}  // namespace testing_support
