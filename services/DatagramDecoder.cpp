#include "DatagramDecoder.h"

#include <string_view>

#include "JsonText.h"
#include "TrackingServer.h"

namespace services {
namespace {

constexpr const char* kStreamMember = "_x";

// Deeper texts are left to the JSON reader.
constexpr int kMaxCompactDepth = 32;
// Longer integers may not fit 64 bits; left to the JSON reader.
constexpr std::size_t kMaxCompactDigits = 18;
// The escapes the compact writer itself writes.
constexpr std::string_view kWrittenEscapes = "\"\\bfnrt";

bool IsJsonSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Recognises a JSON object text that already is what the compact writer
// would make of it: no white space between tokens, members in strictly
// ascending byte order of their keys (which hold no escapes), strings with
// only the escapes the writer uses, numbers only integers as the writer
// prints them. Such a text needs no reading and writing to be stored, which
// is the case of the program's own events; anything else is left to the
// JSON reader. Nesting is bounded, so the recursion is.
class CompactForm {
 public:
  explicit CompactForm(std::string_view text) : text_(text) {}

  // The object without trailing white space, with the raw text of its "_x"
  // member's string value in `stream` ("" when there is none); empty when
  // the text is not in compact form.
  std::optional<std::string_view> Object(std::string_view& stream) {
    stream = {};
    if (!IsObject(0, &stream)) {
      return std::nullopt;
    }
    const std::size_t end = at_;
    while (at_ < text_.size() && IsJsonSpace(text_[at_])) {
      ++at_;
    }
    return at_ == text_.size() ? std::optional(text_.substr(0, end)) : std::nullopt;
  }

 private:
  char Next() const { return at_ < text_.size() ? text_[at_] : '\0'; }
  bool Take(char c) {
    const bool isNext = at_ < text_.size() && text_[at_] == c;
    at_ += isNext ? 1 : 0;
    return isNext;
  }

  bool IsValue(int depth) {
    std::string_view ignored;
    switch (Next()) {
      case '{':
        return IsObject(depth + 1, nullptr);
      case '[':
        return IsArray(depth + 1);
      case '"':
        return IsString(ignored);
      case 't':
        return IsWord("true");
      case 'f':
        return IsWord("false");
      case 'n':
        return IsWord("null");
      default:
        return IsInteger();
    }
  }

  // `stream`, at the top only, gets the raw text of the "_x" string.
  bool IsObject(int depth, std::string_view* stream) {
    if (depth > kMaxCompactDepth || !Take('{')) {
      return false;
    }
    if (Take('}')) {
      return true;
    }
    std::optional<std::string_view> previous;
    do {
      std::string_view key;
      if (!IsString(key) || key.find('\\') != std::string_view::npos || (previous && key <= *previous) ||
          !Take(':')) {
        return false;
      }
      const std::size_t value = at_;
      if (!IsValue(depth)) {
        return false;
      }
      if (stream != nullptr && key == kStreamMember && text_[value] == '"') {
        *stream = text_.substr(value + 1, at_ - value - 2);
      }
      previous = key;
    } while (Take(','));
    return Take('}');
  }

  bool IsArray(int depth) {
    if (depth > kMaxCompactDepth || !Take('[')) {
      return false;
    }
    if (Take(']')) {
      return true;
    }
    do {
      if (!IsValue(depth)) {
        return false;
      }
    } while (Take(','));
    return Take(']');
  }

  // `raw` gets the text between the quotes, escapes as they are.
  bool IsString(std::string_view& raw) {
    const std::size_t start = at_ + 1;
    if (!Take('"')) {
      return false;
    }
    while (at_ < text_.size()) {
      const auto c = static_cast<unsigned char>(text_[at_]);
      if (c == '"') {
        raw = text_.substr(start, at_ - start);
        ++at_;
        return true;
      }
      if (c < 0x20 || (c == '\\' && (at_ + 1 == text_.size() || kWrittenEscapes.find(text_[at_ + 1]) == std::string_view::npos))) {
        return false;
      }
      at_ += c == '\\' ? 2 : 1;
    }
    return false;
  }

  // No leading zeros, no "-0", no fraction or exponent.
  bool IsInteger() {
    const bool isNegative = Take('-');
    const std::size_t first = at_;
    while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
      ++at_;
    }
    const std::size_t digits = at_ - first;
    return digits > 0 && digits <= kMaxCompactDigits && (text_[first] != '0' || (digits == 1 && !isNegative));
  }

  bool IsWord(std::string_view word) {
    const bool isWord = text_.substr(at_).starts_with(word);
    at_ += isWord ? word.size() : 0;
    return isWord;
  }

  std::string_view text_;
  std::size_t at_ = 0;
};

}  // namespace

// One byte past the bound tells a text at the bound from a longer one.
DatagramDecoder::DatagramDecoder()
    : isZlibReady_(inflateInit(&zlib_) == Z_OK),
      inflated_(TrackingServer::kMaxBodyBytes + 1, '\0'),
      reader_(json::kOutsideBounds),
      writer_(json::NewCompactWriter()) {}

DatagramDecoder::~DatagramDecoder() {
  if (isZlibReady_) {
    inflateEnd(&zlib_);
  }
}

std::optional<DropReason> DatagramDecoder::Decode(std::string_view bytes, NewEvent& event) {
  std::string_view text;
  const Inflated inflated = InflateBounded(bytes, text);
  if (inflated != Inflated::kComplete) {
    return inflated == Inflated::kTooLarge ? DropReason::kTooLarge : DropReason::kBadZlib;
  }
  std::string_view stream;
  if (const std::optional<std::string_view> compact = CompactForm(text).Object(stream);
      compact && TrackingServer::IsStreamName(stream)) {
    event.stream = stream;
    event.body = *compact;
    return std::nullopt;
  }
  const std::optional<Json::Value> body = ReadObject(text);
  if (!body) {
    return DropReason::kNotJson;
  }
  const Json::Value& member = (*body)[kStreamMember];
  if (!member.isString() || !TrackingServer::IsStreamName(member.asString())) {
    return DropReason::kNoStream;
  }
  event.stream = member.asString();
  event.body = CompactText(*body);
  return std::nullopt;
}

// Inflates `bytes`, one complete zlib stream, into inflated_ in one step;
// a stream that would write past kMaxBodyBytes stops there.
DatagramDecoder::Inflated DatagramDecoder::InflateBounded(std::string_view bytes, std::string_view& text) {
  if (!isZlibReady_ || inflateReset(&zlib_) != Z_OK) {
    return Inflated::kBroken;
  }
  zlib_.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(bytes.data()));
  zlib_.avail_in = static_cast<uInt>(bytes.size());
  zlib_.next_out = reinterpret_cast<Bytef*>(inflated_.data());
  zlib_.avail_out = static_cast<uInt>(inflated_.size());
  const int result = inflate(&zlib_, Z_FINISH);
  text = std::string_view(inflated_.data(), inflated_.size() - zlib_.avail_out);
  if (text.size() > TrackingServer::kMaxBodyBytes) {
    return Inflated::kTooLarge;
  }
  return result == Z_STREAM_END && zlib_.avail_in == 0 ? Inflated::kComplete : Inflated::kBroken;
}

std::optional<Json::Value> DatagramDecoder::ReadObject(std::string_view text) {
  Json::Value value;
  if (reader_.Read(text, value) != json::ReadError::kNone || !value.isObject()) {
    return std::nullopt;
  }
  return value;
}

std::string DatagramDecoder::CompactText(const Json::Value& value) {
  compact_.str(std::string());
  writer_->write(value, &compact_);
  return compact_.str();
}

}  // namespace services
