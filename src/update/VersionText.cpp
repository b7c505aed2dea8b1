/*
 * Trims a page's text and accepts it only as a whole, never picking a version out of longer text.
 */
#include "VersionText.h"

#include <algorithm>

namespace update {

namespace {

constexpr std::string_view kWhitespace = " \t\r\n\v\f";

bool IsDigit(char ch) { return ch >= '0' && ch <= '9'; }

// Digits, with single dots between groups of them.
bool IsDottedNumber(std::string_view text) {
  // Rejects ".5" and "1."; the empty check comes first because front() and back() need a
  // character.
  if (text.empty() || !IsDigit(text.front()) || !IsDigit(text.back())) {
    return false;
  }
  const bool hasOnlyDigitsAndDots = std::all_of(text.begin(), text.end(), [](char ch) { return IsDigit(ch) || ch == '.'; });
  return hasOnlyDigitsAndDots && text.find("..") == std::string_view::npos;
}

}  // namespace

std::optional<std::string> ReadVersionText(std::string_view page) {
  const std::size_t first = page.find_first_not_of(kWhitespace);
  if (first == std::string_view::npos) {
    return std::nullopt;
  }
  // For " 1.3\n" first is 1 and the last kept index 3, so the length is 3 + 1 - 1 = 3.
  const std::string_view text = page.substr(first, page.find_last_not_of(kWhitespace) + 1 - first);
  if (text.size() > kMaxVersionLength || !IsDottedNumber(text)) {
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace update
