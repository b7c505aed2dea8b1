#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "CefTypes.h"
#include "JsonReader.h"

namespace browser::page {

// One message of the page script to the program, as the binding hands it
// over: "<query id>:" followed by a JSON object (the id is 0 for messages
// that belong to no query). The id travels outside the JSON, so a page that
// replaced its JSON.stringify still gets the failure answer for its query.
// The payload is the page's: everything in it is read within bounds.
struct BindingMessage {
  enum class Kind { kQuery, kCancel, kCursor, kComposition, kOpen, kOpening };

  // The page script's messages nest three deep and hold at most a query's
  // request; a longer or deeper payload is the page's fault.
  static constexpr std::size_t kMaxPayloadBytes = 16u << 20;
  static constexpr json::Bounds kBounds{kMaxPayloadBytes, 4};
  static constexpr std::size_t kMaxCompositionRects = 1024;

  Kind kind = Kind::kQuery;
  std::int64_t queryId = 0;
  std::string request;        // kQuery
  bool isPersistent = false;  // kQuery
  std::string cursor;         // kCursor: a CSS cursor name
  CefRange range;             // kComposition
  RectList bounds;            // kComposition: at most kMaxCompositionRects
  std::string url;            // kOpen, kOpening: engine form
  bool isForeground = false;  // kOpen

  struct Failure {
    std::int64_t queryId;  // 0 when the payload names no query
    std::string reason;    // for the log
  };

  // The message, or why the payload is none.
  static std::optional<BindingMessage> Read(std::string_view payload, Failure& failure);
};

}  // namespace browser::page
