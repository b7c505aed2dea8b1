#include "ProfileDocument.h"

#include <algorithm>
#include <cwctype>
#include <utility>

#include "TextConversion.h"

namespace os {

// Lines are split and parsed as bytes, and only names and values are
// converted: every character the format gives a meaning is ASCII, and no
// multibyte character of the locales in use contains those bytes.

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

template <typename Char>
std::basic_string_view<Char> TrimBlanks(std::basic_string_view<Char> text) {
  const auto isBlank = [](Char ch) { return ch == Char(' ') || ch == Char('\t'); };
  while (!text.empty() && isBlank(text.front())) {
    text.remove_prefix(1);
  }
  while (!text.empty() && isBlank(text.back())) {
    text.remove_suffix(1);
  }
  return text;
}

struct EntryParts {
  std::string_view key;
  std::string_view value;
};

// Splits a trimmed entry line at its first '='; a line without one is a key
// with an empty value.
EntryParts SplitEntry(std::string_view line) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) {
    return {line, {}};
  }
  return {TrimBlanks(line.substr(0, equals)), TrimBlanks(line.substr(equals + 1))};
}

std::string_view Unquote(std::string_view value) {
  const bool isQuoted = value.size() >= 2 && value.front() == value.back() &&
                        (value.front() == '"' || value.front() == '\'');
  return isQuoted ? value.substr(1, value.size() - 2) : value;
}

std::string_view SectionName(std::string_view trimmedHeader) {
  const std::string_view inside = trimmedHeader.substr(1);
  return TrimBlanks(inside.substr(0, inside.rfind(']')));
}

bool IsSameName(std::wstring_view a, std::wstring_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
    return std::towlower(static_cast<std::wint_t>(x)) == std::towlower(static_cast<std::wint_t>(y));
  });
}

// "\r\n", "\n", or at the very end a "\r" whose "\n" was cut off.
std::size_t EndingSize(std::string_view piece) {
  if (piece.ends_with("\r\n")) {
    return 2;
  }
  return piece.ends_with('\n') || piece.ends_with('\r') ? 1 : 0;
}

bool HasLineBreakOrNul(std::wstring_view text) {
  return text.find_first_of(std::wstring_view(L"\r\n\0", 3)) != std::wstring_view::npos;
}

}  // namespace

ProfileDocument::ProfileDocument(std::string_view text) {
  if (text.starts_with(kByteOrderMark)) {
    hasByteOrderMark_ = true;
    text.remove_prefix(kByteOrderMark.size());
  }
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view piece =
        text.substr(0, newline == std::string_view::npos ? newline : newline + 1);
    text.remove_prefix(piece.size());
    const std::size_t bytesSize = piece.size() - EndingSize(piece);
    lines_.push_back(ParseLine(std::string(piece.substr(0, bytesSize)),
                               std::string(piece.substr(bytesSize))));
  }
}

std::optional<std::wstring> ProfileDocument::Find(std::wstring_view section,
                                                  std::wstring_view key) const {
  const std::optional<SectionRange> range = FindSection(TrimBlanks(section));
  if (!range) {
    return std::nullopt;
  }
  const std::optional<std::size_t> index = FindKey(*range, TrimBlanks(key));
  if (!index) {
    return std::nullopt;
  }
  const std::string_view bytes = lines_[*index].bytes;
  return AnsiToWide(Unquote(SplitEntry(TrimBlanks(bytes)).value));
}

bool ProfileDocument::Set(std::wstring_view section, std::wstring_view key,
                          std::wstring_view value) {
  section = TrimBlanks(section);
  key = TrimBlanks(key);
  if (!CanStore(section, key, value)) {
    return false;
  }
  const std::string valueBytes = WideToAnsi(value);
  const std::optional<SectionRange> range = FindSection(section);
  if (!range) {
    AppendSection(section, WideToAnsi(key) + "=" + valueBytes);
    return true;
  }
  if (const std::optional<std::size_t> index = FindKey(*range, key)) {
    Line& line = lines_[*index];
    const std::string_view keyAsSpelled = SplitEntry(TrimBlanks(std::string_view(line.bytes))).key;
    std::string bytes = std::string(keyAsSpelled) + "=" + valueBytes;
    line = ParseLine(std::move(bytes), line.ending);
    return true;
  }
  std::size_t lastNonBlank = range->end - 1;
  while (lines_[lastNonBlank].kind == LineKind::kBlank) {
    --lastNonBlank;  // stops at the section's header at the latest
  }
  InsertLine(lastNonBlank + 1, WideToAnsi(key) + "=" + valueBytes);
  return true;
}

std::string ProfileDocument::Text() const {
  std::string text(hasByteOrderMark_ ? kByteOrderMark : std::string_view());
  for (const Line& line : lines_) {
    text += line.bytes;
    text += line.ending;
  }
  return text;
}

ProfileDocument::Line ProfileDocument::ParseLine(std::string bytes, std::string ending) {
  const std::string_view text = TrimBlanks(std::string_view(bytes));
  const LineKind kind = text.empty()          ? LineKind::kBlank
                        : text.front() == '[' ? LineKind::kSection
                                              : LineKind::kEntry;
  return Line{std::move(bytes), std::move(ending), kind};
}

bool ProfileDocument::HasName(const Line& line, std::wstring_view name) {
  const std::string_view text = TrimBlanks(std::string_view(line.bytes));
  const std::string_view lineName =
      line.kind == LineKind::kSection ? SectionName(text) : SplitEntry(text).key;
  return IsSameName(AnsiToWide(lineName), name);
}

bool ProfileDocument::CanStore(std::wstring_view section, std::wstring_view key,
                               std::wstring_view value) {
  return !section.empty() && !key.empty() && !HasLineBreakOrNul(section) &&
         !HasLineBreakOrNul(key) && !HasLineBreakOrNul(value) &&
         section.find(L']') == std::wstring_view::npos && key.find(L'=') == std::wstring_view::npos &&
         key.front() != L'[';
}

std::optional<ProfileDocument::SectionRange> ProfileDocument::FindSection(
    std::wstring_view section) const {
  const auto isHeader = [](const Line& line) { return line.kind == LineKind::kSection; };
  const auto header = std::find_if(lines_.begin(), lines_.end(), [&](const Line& line) {
    return isHeader(line) && HasName(line, section);
  });
  if (header == lines_.end()) {
    return std::nullopt;
  }
  const auto next = std::find_if(header + 1, lines_.end(), isHeader);
  return SectionRange{static_cast<std::size_t>(header - lines_.begin()),
                      static_cast<std::size_t>(next - lines_.begin())};
}

std::optional<std::size_t> ProfileDocument::FindKey(const SectionRange& range,
                                                    std::wstring_view key) const {
  for (std::size_t index = range.first + 1; index < range.end; ++index) {
    if (lines_[index].kind == LineKind::kEntry && HasName(lines_[index], key)) {
      return index;
    }
  }
  return std::nullopt;
}

void ProfileDocument::InsertLine(std::size_t index, std::string bytes) {
  const std::string ending = NewLineEnding();
  // Only the last line can lack a complete ending, and a line after it needs one.
  if (index > 0) {
    std::string& previousEnding = lines_[index - 1].ending;
    if (previousEnding.empty()) {
      previousEnding = ending;
    } else if (previousEnding == "\r") {
      previousEnding += '\n';
    }
  }
  lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(index),
                ParseLine(std::move(bytes), ending));
}

void ProfileDocument::AppendSection(std::wstring_view section, std::string entryBytes) {
  if (!lines_.empty() && lines_.back().kind != LineKind::kBlank) {
    InsertLine(lines_.size(), {});
  }
  InsertLine(lines_.size(), "[" + WideToAnsi(section) + "]");
  InsertLine(lines_.size(), std::move(entryBytes));
}

std::string ProfileDocument::NewLineEnding() const {
  const auto withEnding = std::find_if(lines_.begin(), lines_.end(),
                                       [](const Line& line) { return !line.ending.empty(); });
  return withEnding == lines_.end() || withEnding->ending == "\n" ? "\n" : "\r\n";
}

}  // namespace os
