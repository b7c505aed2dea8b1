#include "VersionText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(VersionTextTest, APageNamesAVersionOnlyAsDigitsAndDots) {
  const struct {
    std::string page;
    std::optional<std::string> version;
  } cases[] = {
      {"1.3", "1.3"},
      {"1.3\n", "1.3"},                          // most text files end in a line break
      {"\xef\xbb\xbf" "1.3", std::nullopt},      // a byte-order mark is no whitespace
      {" \t1.4\r\n", "1.4"},
      {"1.2", "1.2"},                            // older: a rollback may be intended
      {"2.10.1", "2.10.1"},
      {"7", "7"},
      {std::string(32, '1'), std::string(32, '1')},
      {std::string(33, '1'), std::nullopt},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {"1.3 beta", std::nullopt},
      {"1..3", std::nullopt},
      {".3", std::nullopt},
      {"1.", std::nullopt},
      {"v1.3", std::nullopt},
      {"1.3\n1.4", std::nullopt},
      {"<html><body>Sign in to the hotel Wi-Fi</body></html>", std::nullopt},
  };
  for (const auto& [page, version] : cases) {
    EXPECT_EQ(update::ReadVersionText(page), version) << "\"" << page << "\"";
  }
}

}  // namespace
