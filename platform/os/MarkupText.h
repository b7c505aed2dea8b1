#pragma once

#include <string>
#include <string_view>

namespace os {

// `text` with &, <, >, " and ' written as character references, so that it
// reads as the same text wherever it is spliced into XML or HTML: element
// content and attribute values in either kind of quotes. Bytes in the
// locale's character set (normally UTF-8) pass through unchanged. Any thread.
std::string EscapeMarkup(std::string_view text);

}  // namespace os
