#include "ValueParsers.h"

#include <charconv>

namespace toolkit {

namespace {

std::string_view Trim(std::string_view text) {
  while (!text.empty() && text.front() == ' ') {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == ' ') {
    text.remove_suffix(1);
  }
  return text;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::optional<int> ParseInt(std::string_view text) {
  text = Trim(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
  }
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

bool ParseInt(std::string_view text, int& target) {
  const std::optional<int> value = ParseInt(text);
  if (value) {
    target = *value;
  }
  return value.has_value();
}

bool ParseBool(std::string_view text, bool& target) {
  text = Trim(text);
  if (text == "1" || EqualsNoCase(text, "true")) {
    target = true;
    return true;
  }
  if (text == "0" || EqualsNoCase(text, "false")) {
    target = false;
    return true;
  }
  return false;
}

bool ParseIntInRange(std::string_view text, int minimum, int maximum, int& target) {
  const std::optional<int> value = ParseInt(text);
  if (!value || *value < minimum || *value > maximum) {
    return false;
  }
  target = *value;
  return true;
}

std::optional<std::array<int, 4>> ParseFour(std::string_view text) {
  std::array<int, 4> values{};
  std::size_t count = 0;
  for (;;) {
    const std::size_t comma = text.find(',');
    const std::optional<int> value = ParseInt(text.substr(0, comma));
    if (!value || count == values.size()) {
      return std::nullopt;
    }
    values[count++] = *value;
    if (comma == std::string_view::npos) {
      break;
    }
    text.remove_prefix(comma + 1);
  }
  if (count == 1) {
    values.fill(values[0]);
  } else if (count != values.size()) {
    return std::nullopt;
  }
  return values;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Lower(a[i]) != Lower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace toolkit
