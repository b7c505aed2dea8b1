#pragma once

#include <string>
#include <string_view>

namespace browser {

// `text` with &, <, >, " and ' written as character references, so it
// reads as text wherever it is spliced into a page.
std::string HtmlEscape(std::string_view text);

}  // namespace browser
