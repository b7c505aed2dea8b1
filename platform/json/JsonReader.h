#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include <json/reader.h>
#include <json/value.h>

namespace json {

// How much of a text is read at most: its length in bytes and how deep
// arrays and objects nest. A text beyond either is refused before it is
// parsed, so no input can exhaust the stack or the memory of the reader.
struct Bounds {
  std::size_t maxBytes;
  int maxDepth;
};

// Bounds for texts from servers, pages and files: far above what any of
// them sends, far below what could hurt.
inline constexpr Bounds kOutsideBounds{16u << 20, 64};

enum class ReadError { kNone, kTooLarge, kTooDeep, kNotJson };

// The words a log line gives a failure: "too large", "too deep", "not JSON".
const char* Describe(ReadError error);

// A reader of many texts within one set of bounds (the parser is built
// once). One thread at a time.
class JsonReader {
 public:
  explicit JsonReader(const Bounds& bounds = kOutsideBounds);
  ~JsonReader();
  JsonReader(const JsonReader&) = delete;
  JsonReader& operator=(const JsonReader&) = delete;

  // As ReadJson (JsonText.h).
  ReadError Read(std::string_view text, Json::Value& root);

 private:
  Bounds bounds_;
  std::unique_ptr<Json::CharReader> reader_;
};

}  // namespace json
