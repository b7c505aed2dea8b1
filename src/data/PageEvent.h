#pragma once

#include <optional>
#include <string>

namespace data {

// The event a page asks to report: the non-empty text member "x_event_id"
// of a JSON object; nothing for any other text. Any thread.
std::optional<std::string> PageEventId(const std::string& text);

}  // namespace data
