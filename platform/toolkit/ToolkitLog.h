#pragma once

#include <string_view>

namespace toolkit {

// One line of the toolkit log (standard error, tag "soui4"): where it comes
// from and what happened. Any thread.
void ToolkitLog(std::string_view source, std::string_view function, std::string_view text);

}  // namespace toolkit
