#include "JsonReader.h"

#include <algorithm>
#include <exception>

namespace json {

namespace {

// The deepest nesting of arrays and objects outside strings, stopping as
// soon as it passes `limit`. Brackets in comments count too, which only
// ever refuses more.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool isInString = false;
  bool isEscaped = false;
  for (const char character : text) {
    if (isInString) {
      if (isEscaped) {
        isEscaped = false;
      } else if (character == '\\') {
        isEscaped = true;
      } else if (character == '"') {
        isInString = false;
      }
      continue;
    }
    switch (character) {
      case '"':
        isInString = true;
        break;
      case '[':
      case '{':
        deepest = std::max(deepest, ++depth);
        if (deepest > limit) {
          return deepest;
        }
        break;
      case ']':
      case '}':
        --depth;
        break;
      default:
        break;
    }
  }
  return deepest;
}

Json::CharReader* NewCharReader(const Bounds& bounds) {
  Json::CharReaderBuilder builder;
  builder["failIfExtra"] = true;
  builder["collectComments"] = false;
  builder["stackLimit"] = bounds.maxDepth + 1;
  return builder.newCharReader();
}

}  // namespace

const char* Describe(ReadError error) {
  switch (error) {
    case ReadError::kNone:
      return "read";
    case ReadError::kTooLarge:
      return "too large";
    case ReadError::kTooDeep:
      return "too deep";
    case ReadError::kNotJson:
      return "not JSON";
  }
  return "not JSON";
}

JsonReader::JsonReader(const Bounds& bounds) : bounds_(bounds), reader_(NewCharReader(bounds)) {}

JsonReader::~JsonReader() = default;

ReadError JsonReader::Read(std::string_view text, Json::Value& root) {
  if (text.size() > bounds_.maxBytes) {
    return ReadError::kTooLarge;
  }
  if (NestingDepth(text, bounds_.maxDepth) > bounds_.maxDepth) {
    return ReadError::kTooDeep;
  }
  try {
    return reader_->parse(text.data(), text.data() + text.size(), &root, nullptr) ? ReadError::kNone
                                                                                   : ReadError::kNotJson;
  } catch (const std::exception&) {
    return ReadError::kNotJson;  // the depth check keeps the reader's own limit out of reach
  }
}

}  // namespace json
