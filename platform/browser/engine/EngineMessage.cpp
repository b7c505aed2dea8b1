/*
 * Sorts a parsed protocol message into an answer or an event: an integer `id` makes it an answer,
 * otherwise a non-empty `method` makes it an event.
 */
#include "engine/EngineMessage.h"

#include "JsonFields.h"
#include "JsonText.h"

namespace browser::engine {

std::optional<EngineMessage> EngineMessage::Read(std::string_view text) {
  Json::Value root;
  if (json::ReadJson(text, root, kBounds) != json::ReadError::kNone || !root.isObject()) {
    return std::nullopt;
  }
  EngineMessage message;
  if (const Json::Value& id = json::Field(root, "id"); id.isInt64()) {
    message.id = id.asInt64();
    message.result = json::Field(root, "result");
    if (const Json::Value& error = json::Field(root, "error"); !error.isNull()) {
      message.error = json::Text(error, "message");
      // An error without a message text still needs a non-empty string, since empty means that the
      // command succeeded.
      if (message.error.empty()) {
        message.error = "error";
      }
    }
    return message;
  }
  message.method = json::Text(root, "method");
  if (message.method.empty()) {
    return std::nullopt;
  }
  message.params = json::Field(root, "params");
  message.sessionId = json::Text(root, "sessionId");
  return message;
}

}  // namespace browser::engine
