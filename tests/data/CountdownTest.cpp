#include "Countdown.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace data {
namespace {

TEST(CountdownTest, FormatsHoursMinutesAndSecondsOfWholeSeconds) {
  const struct {
    std::int64_t ms;
    const wchar_t* text;
  } cases[] = {
      {-1, L"00:00:00"},           {0, L"00:00:00"},           {999, L"00:00:00"},
      {1000, L"00:00:01"},         {59999, L"00:00:59"},       {60000, L"00:01:00"},
      {3661000, L"01:01:01"},      {90061000, L"25:01:01"},    {360000000, L"100:00:00"},
      {INT64_MIN, L"00:00:00"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatCountdown(c.ms), c.text) << c.ms;
  }
}

}  // namespace
}  // namespace data
