#pragma once

#include <string_view>

namespace os {

// Writes all of `bytes` to the descriptor, going on after interruptions and
// short writes. 0 when everything was written, otherwise the errno of the
// write that failed (ENOSPC, EACCES, …). Any thread.
int WriteAll(int fd, std::string_view bytes);

}  // namespace os
