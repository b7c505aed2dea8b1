#pragma once

#include <string>
#include <string_view>

namespace os {

// Whether `image` is a whole ELF executable this machine runs: 64-bit, the
// machine's byte order and architecture, an executable or position-
// independent type, and program headers, loadable segments and section
// headers that all lie inside the bytes. False with one line in `error`
// otherwise. Any thread.
bool IsCompleteElfExecutable(std::string_view image, std::string& error);

}  // namespace os
