#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

extern char** environ;

namespace testing_support {

// The test's environment with `settings` ("NAME=value") in place of its own
// entries of those names; a setting "NAME" without a value takes the name out.
inline std::vector<std::string> EnvironmentWith(const std::vector<std::string>& settings) {
  const auto nameOf = [](std::string_view entry) { return entry.substr(0, entry.find('=')); };
  std::vector<std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const bool isReplaced = std::any_of(settings.begin(), settings.end(),
                                        [&](const std::string& setting) { return nameOf(setting) == nameOf(*entry); });
    if (!isReplaced) {
      environment.emplace_back(*entry);
    }
  }
  std::copy_if(settings.begin(), settings.end(), std::back_inserter(environment),
               [](const std::string& setting) { return setting.find('=') != std::string::npos; });
  return environment;
}

}  // namespace testing_support
