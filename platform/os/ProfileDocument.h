#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace os {

// The lines of a settings ("ini") file, read and changed without touching the
// lines a change does not concern, so a rewritten file differs from the old
// one only where it must.
//
//   ProfileDocument document(bytes);
//   document.Set(L"emberwatch", L"alpha", L"80");
//   std::string newBytes = document.Text();
//
// Lines end with "\n" or "\r\n" and keep their ending; a leading UTF-8 byte
// order mark is kept. A line whose first non-blank character is '[' opens a
// section named by the text up to the last ']' (or the line's end); any other
// non-blank line is an entry "key=value", or a key with an empty value when
// it has no '='. Names and values are trimmed of spaces and tabs, and a value
// enclosed in a pair of matching quotes (' or ") loses them. Entries before
// the first section belong to none. Names compare without case; the first
// matching section and the first matching key in it win.
//
// The bytes are text in the process locale's character set. Pure logic, no
// I/O: a document is a value that one thread at a time may use.
class ProfileDocument {
 public:
  explicit ProfileDocument(std::string_view text);

  // The value of the key, or nothing when the section or the key is missing.
  std::optional<std::wstring> Find(std::wstring_view section, std::wstring_view key) const;

  // Sets the key: rewrites the key's line as "key=value" (key spelled as in
  // the file), or adds the line after the section's last non-blank line, or
  // adds the section at the end. Section and key are trimmed first. Returns
  // false, changing nothing, when the text cannot be stored in the format:
  // an empty name, a line break or NUL anywhere, '=' in the key or a key
  // starting with '[', ']' in the section.
  bool Set(std::wstring_view section, std::wstring_view key, std::wstring_view value);

  // The document's bytes; exactly the parsed bytes while nothing was set.
  std::string Text() const;

 private:
  enum class LineKind { kBlank, kSection, kEntry };

  struct Line {
    std::string bytes;   // without the line ending
    std::string ending;  // "\n", "\r\n"; the last line's may be "" or "\r"
    LineKind kind = LineKind::kBlank;
  };

  // Index range [first, end) of a section's lines, its header included.
  struct SectionRange {
    std::size_t first;
    std::size_t end;
  };

  static Line ParseLine(std::string bytes, std::string ending);
  // Names are converted only when compared, so a lookup in a large file
  // converts little more than the section it reads.
  static bool HasName(const Line& line, std::wstring_view name);
  static bool CanStore(std::wstring_view section, std::wstring_view key, std::wstring_view value);

  std::optional<SectionRange> FindSection(std::wstring_view section) const;
  std::optional<std::size_t> FindKey(const SectionRange& range, std::wstring_view key) const;
  void InsertLine(std::size_t index, std::string bytes);
  void AppendSection(std::wstring_view section, std::string entryBytes);
  std::string NewLineEnding() const;

  bool hasByteOrderMark_ = false;
  std::vector<Line> lines_;
};

}  // namespace os
