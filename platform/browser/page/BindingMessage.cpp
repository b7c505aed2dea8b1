/*
 * Parses a page's binding payload into a typed message, or gives the reason it was refused. Read
 * takes the query id first, then the JSON within its size and depth bounds, then the type, and
 * fills the fields last. The helpers turn out-of-range numbers into 0 and cap the rectangle list,
 * so odd values in a field don't fail the whole message.
 */
#include "page/BindingMessage.h"

#include <charconv>
#include <cmath>
#include <map>

#include "JsonFields.h"
#include "JsonText.h"

namespace browser::page {

namespace {

int Rounded(double value) {
  // The range is checked before the conversion, as lround has no defined result for NaN or values
  // that don't fit. 2.5 gives 3, -2.5 gives -3, and 1e9 or infinity gives 0.
  return std::isfinite(value) && std::abs(value) < 1e9 ? static_cast<int>(std::lround(value)) : 0;
}

int IntegerField(const Json::Value& object, const char* key) {
  const std::int64_t value = json::Integer(object, key);
  // A value beyond int becomes 0 instead of being cut to its low bits.
  return value >= INT32_MIN && value <= INT32_MAX ? static_cast<int>(value) : 0;
}

std::optional<BindingMessage::Kind> KindOf(const std::string& type) {
  static const std::map<std::string, BindingMessage::Kind> kKinds{
      {"query", BindingMessage::Kind::kQuery},   {"cancel", BindingMessage::Kind::kCancel},
      {"cursor", BindingMessage::Kind::kCursor}, {"composition", BindingMessage::Kind::kComposition},
      {"open", BindingMessage::Kind::kOpen},     {"opening", BindingMessage::Kind::kOpening},
  };
  const auto found = kKinds.find(type);
  return found == kKinds.end() ? std::nullopt : std::optional(found->second);
}

RectList BoundsOf(const Json::Value& rects) {
  RectList bounds;
  if (!rects.isArray()) {
    return bounds;
  }
  for (const Json::Value& rect : rects) {
    // Rectangles past the cap are dropped and the first 1024 kept.
    if (bounds.size() == BindingMessage::kMaxCompositionRects) {
      break;
    }
    bounds.push_back({Rounded(json::Number(rect, "x")), Rounded(json::Number(rect, "y")),
                      Rounded(json::Number(rect, "width")), Rounded(json::Number(rect, "height"))});
  }
  return bounds;
}

}  // namespace

std::optional<BindingMessage> BindingMessage::Read(std::string_view payload, Failure& failure) {
  failure = {0, {}};
  const std::size_t colon = payload.find(':');
  std::int64_t queryId = 0;
  // Parsing has to stop exactly at the colon: "12:{}" passes, while "12x:{}" stops at the x and is
  // refused, as is "-1:{}" for its sign.
  if (colon == std::string_view::npos ||
      std::from_chars(payload.data(), payload.data() + colon, queryId).ptr != payload.data() + colon ||
      queryId < 0) {
    failure.reason = "no query id";
    return std::nullopt;
  }
  // Set before the JSON is read, so each later failure still names the query to answer.
  failure.queryId = queryId;
  Json::Value root;
  const json::ReadError error = json::ReadJson(payload.substr(colon + 1), root, kBounds);
  if (error != json::ReadError::kNone || !root.isObject()) {
    // Without a read error, the text was valid JSON of another kind, such as an array.
    failure.reason = error == json::ReadError::kNone ? "not an object" : json::Describe(error);
    return std::nullopt;
  }
  const std::optional<Kind> kind = KindOf(json::Text(root, "type"));
  if (!kind) {
    failure.reason = "unknown type";
    return std::nullopt;
  }
  // Fields are read whatever the kind is, so a user of the message must go by `kind` to know which
  // ones count.
  BindingMessage message;
  message.kind = *kind;
  message.queryId = queryId;
  message.request = json::Text(root, "request");
  message.isPersistent = json::Flag(root, "persistent");
  message.cursor = json::Text(root, "cursor");
  message.range = {IntegerField(root, "from"), IntegerField(root, "to")};
  message.bounds = BoundsOf(json::Field(root, "rects"));
  message.url = json::Text(root, "url");
  message.isForeground = json::Text(root, "disposition") == "foreground";
  return message;
}

}  // namespace browser::page
