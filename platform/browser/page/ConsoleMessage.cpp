/*
 * Flattens two DevTools events, a console call and an uncaught exception, into one text with a
 * source and line. Both take the place from the top stack frame; the exception falls back to its
 * own details when there is none.
 */
#include "page/ConsoleMessage.h"

#include "JsonFields.h"

namespace browser::page {

namespace {

// A console argument as text, the way the console shows plain values.
std::string ArgumentText(const Json::Value& argument) {
  const Json::Value& value = json::Field(argument, "value");
  if (value.isString()) {
    return value.asString();
  }
  if (value.isBool()) {
    return value.asBool() ? "true" : "false";
  }
  // Strings and booleans are taken from the value itself; numbers and objects come here for the
  // engine's description. The checks below serve values that have none.
  const std::string description = json::Text(argument, "description");
  if (!description.empty()) {
    return description;
  }
  if (json::Text(argument, "type") == "undefined") {
    return "undefined";
  }
  if (json::Text(argument, "subtype") == "null") {
    return "null";
  }
  return json::Text(argument, "unserializableValue");
}

const Json::Value& TopFrame(const Json::Value& stackTrace) {
  return json::Element(json::Field(stackTrace, "callFrames"), 0);
}

// Without a line break, find returns npos and substr keeps the whole text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

}  // namespace

ConsoleMessage ConsoleMessage::FromConsoleCall(const Json::Value& params) {
  ConsoleMessage message;
  for (const Json::Value& argument : json::Field(params, "args")) {
    // The space depends on the text so far: "a" and "b" give "a b", but an empty first argument
    // followed by "b" gives just "b".
    message.text += (message.text.empty() ? "" : " ") + ArgumentText(argument);
  }
  const Json::Value& top = TopFrame(json::Field(params, "stackTrace"));
  if (!top.isNull()) {
    message.source = json::Text(top, "url");
    // The protocol counts lines from 0, so 0 becomes 1. Without a frame, the line keeps its
    // default of 0.
    message.line = static_cast<int>(json::Integer(top, "lineNumber")) + 1;
  }
  return message;
}

ConsoleMessage ConsoleMessage::FromException(const Json::Value& params) {
  const Json::Value& details = json::Field(params, "exceptionDetails");
  const std::string description = json::Text(json::Field(details, "exception"), "description");
  const Json::Value& top = TopFrame(json::Field(details, "stackTrace"));
  const Json::Value& place = top.isNull() ? details : top;
  // An error's description usually carries its stack on later lines, so only the first is kept. A
  // thrown value without a description uses the event's own text.
  return {description.empty() ? json::Text(details, "text") : "Uncaught " + FirstLine(description),
          json::Text(place, "url"), static_cast<int>(json::Integer(place, "lineNumber")) + 1};
}

}  // namespace browser::page
