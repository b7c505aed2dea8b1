#pragma once

#include <string>

namespace os {

// Opens `address` in the user's browser through `xdg-open`, the address
// passed as one argument (no shell sees it), the child's stdio on /dev/null.
// Only http:// and https:// addresses of at most 8 KiB without control
// characters are opened; anything else returns false without starting a
// process, as does a failed start.
// Any thread; returns at once: a short-lived detached thread waits for
// xdg-open (which hands the address over to the browser and ends) so it
// leaves no zombie. That relies on nobody else reaping our children
// (no SIGCHLD set to SIG_IGN, no waitpid(-1)).
bool ShellOpen(const std::string& address);

}  // namespace os
