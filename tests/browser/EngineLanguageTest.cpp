// The engine speaks the program's language: pages read it as
// navigator.language, whatever locale the engine itself would pick.
#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <vector>

#include "BrowserFixture.h"
#include "ProgramLocale.h"
#include "ReadFile.h"

namespace browser_test {
namespace {

struct LocaleCase {
  const char* locale;
  const char* language;
};

void PrintTo(const LocaleCase& each, std::ostream* out) { *out << each.locale; }

class EngineLanguageTest : public BrowserFixture, public ::testing::WithParamInterface<LocaleCase> {
 protected:
  // A new runtime under the locale: the next engine starts with its language.
  void SetUp() override {
    ASSERT_EQ(testing_support::UseProgramLocale(GetParam().locale), GetParam().language) << GetParam().locale;
    StopRuntime();
    ASSERT_TRUE(StartRuntime());
    BrowserFixture::SetUp();
  }

  // The engine's own command line, its arguments split at their NULs.
  static std::vector<std::string> EngineArguments() {
    const std::vector<Process> engines = EngineProcesses();
    if (engines.empty()) {
      return {};
    }
    const std::string line = testing_support::ReadFile("/proc/" + std::to_string(engines.front().pid) + "/cmdline");
    std::vector<std::string> arguments;
    for (std::size_t start = 0; start < line.size();) {
      const std::size_t end = line.find('\0', start);
      arguments.push_back(line.substr(start, end - start));
      start = end == std::string::npos ? line.size() : end + 1;
    }
    return arguments;
  }
};

TEST_P(EngineLanguageTest, PagesReadTheProgramsLanguage) {
  Server().Serve("/language.html", "<html><body>language</body></html>");
  ASSERT_TRUE(Load(Server().Url("/language.html")));
  const std::string language = GetParam().language;
  EXPECT_EQ(Evaluate("navigator.language"), language);
  EXPECT_EQ(Evaluate("navigator.languages[0]"), language);
  const std::vector<std::string> arguments = EngineArguments();
  EXPECT_NE(std::find(arguments.begin(), arguments.end(), "--lang=" + language), arguments.end());
}

INSTANTIATE_TEST_SUITE_P(Locales, EngineLanguageTest,
                         ::testing::Values(LocaleCase{"en_US.UTF-8", "en"}, LocaleCase{"zh_CN.UTF-8", "zh-CN"},
                                           LocaleCase{"C", "zh-CN"}, LocaleCase{"en_US.UTF-8", "en"}),
                         [](const auto& info) {
                           std::string name = std::to_string(info.index) + "_" + info.param.locale;
                           std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                           return name;
                         });

}  // namespace
}  // namespace browser_test
