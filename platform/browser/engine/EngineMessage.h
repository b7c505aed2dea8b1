#pragma once

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "JsonReader.h"

namespace browser::engine {

// One message the engine sent over the pipe, read within bounds: the answer
// to a command (its id, result or error) or an event (method, params and
// the session it belongs to). Any thread.
struct EngineMessage {
  // Far above anything the engine sends a healthy page; a message beyond
  // them is garbage.
  static constexpr json::Bounds kBounds{64u << 20, 200};

  std::optional<std::int64_t> id;
  Json::Value result;
  std::string error;  // empty unless the command failed
  std::string method;
  Json::Value params;
  std::string sessionId;

  // None when `text` is not a protocol message: not JSON within kBounds,
  // not an object, neither an answer nor an event.
  static std::optional<EngineMessage> Read(std::string_view text);
};

}  // namespace browser::engine
