// Parses arbitrary bytes as a settings file, sets one key and checks that the
// rewritten text reads the new value back while every other lookup reads as
// before. Aborts on a violation.

#include <fuzzer/FuzzedDataProvider.h>

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "ProfileDocument.h"
#include "TextConversion.h"

namespace {

constexpr std::size_t kMaxNameBytes = 32;
constexpr std::size_t kMaxValueBytes = 128;
constexpr std::size_t kMaxProbeNames = 12;

void Check(bool condition) {
  if (!condition) {
    std::abort();
  }
}

std::wstring_view Trimmed(std::wstring_view text) {
  const std::size_t first = text.find_first_not_of(L" \t");
  if (first == std::wstring_view::npos) {
    return {};
  }
  return text.substr(first, text.find_last_not_of(L" \t") - first + 1);
}

bool IsSameName(std::wstring_view a, std::wstring_view b) {
  a = Trimmed(a);
  b = Trimmed(b);
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::towlower(static_cast<std::wint_t>(a[i])) != std::towlower(static_cast<std::wint_t>(b[i]))) {
      return false;
    }
  }
  return true;
}

// A value that reads back as written: no blanks at its ends, no enclosing quotes.
bool IsPlain(std::wstring_view value) {
  if (value.empty()) {
    return true;
  }
  const bool isQuoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == L'"' || value.front() == L'\'');
  return Trimmed(value).size() == value.size() && !isQuoted;
}

// Names the text may hold, guessed crudely from each line (inside brackets,
// before '='), so lookups probe what the file has without using the parser.
std::vector<std::wstring> ProbeNames(std::string_view text, std::vector<std::wstring> names) {
  while (!text.empty() && names.size() < kMaxProbeNames) {
    const std::size_t newline = text.find('\n');
    const std::wstring line = os::AnsiToWide(text.substr(0, newline));
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    const std::size_t open = line.find(L'[');
    names.push_back(open == std::wstring::npos ? line.substr(0, line.find(L'='))
                                               : line.substr(open + 1, line.rfind(L']') - open - 1));
  }
  return names;
}

using Lookups = std::map<std::pair<std::wstring, std::wstring>, std::optional<std::wstring>>;

Lookups LookUp(const os::ProfileDocument& document, const std::vector<std::wstring>& names) {
  Lookups lookups;
  for (const std::wstring& section : names) {
    for (const std::wstring& key : names) {
      lookups[{section, key}] = document.Find(section, key);
    }
  }
  return lookups;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::setlocale(LC_ALL, "C.UTF-8");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider provider(data, size);
  const std::wstring section = os::AnsiToWide(provider.ConsumeRandomLengthString(kMaxNameBytes));
  const std::wstring key = os::AnsiToWide(provider.ConsumeRandomLengthString(kMaxNameBytes));
  const std::wstring value = os::AnsiToWide(provider.ConsumeRandomLengthString(kMaxValueBytes));
  const std::string text = provider.ConsumeRemainingBytesAsString();

  os::ProfileDocument document(text);
  Check(document.Text() == text);
  const std::vector<std::wstring> names = ProbeNames(text, {section, key, L""});
  const Lookups before = LookUp(document, names);

  if (!document.Set(section, key, value)) {
    Check(document.Text() == text);
    return 0;
  }
  const os::ProfileDocument reread(document.Text());
  Check(reread.Text() == document.Text());

  os::ProfileDocument alone("");
  Check(alone.Set(section, key, value));
  const std::optional<std::wstring> stored = reread.Find(section, key);
  Check(stored.has_value() && stored == alone.Find(section, key));
  Check(!IsPlain(value) || stored == value);

  for (const auto& [probe, found] : LookUp(reread, names)) {
    const bool isSetKey = IsSameName(probe.first, section) && IsSameName(probe.second, key);
    Check(isSetKey || found == before.at(probe));
  }
  return 0;
}
