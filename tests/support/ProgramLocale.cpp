/*
 * Clears the overriding variables and sets LANG before setlocale reads the environment, then binds
 * the catalogues and asks which language is shown.
 */
#include "ProgramLocale.h"

#include <clocale>
#include <cstdlib>

#include "Translation.h"

namespace testing_support {

std::string UseProgramLocale(const std::string& locale) {
  for (const char* name : {"LANGUAGE", "LC_ALL", "LC_MESSAGES"}) {
    unsetenv(name);
  }
  setenv("LANG", locale.c_str(), 1);
  if (std::setlocale(LC_ALL, "") == nullptr) {
    return {};
  }
  os::BindTranslations(EMBERWATCH_LOCALE_DIR);
  return os::ShownLanguage();
}

}  // namespace testing_support
