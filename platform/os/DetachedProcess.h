#pragma once

#include <string>
#include <vector>

namespace os {

// Starts `arguments` (argv[0] a path) as a process of its own session, at
// our own priority (what it starts inherits that priority and could never
// raise it back), with standard input and output on /dev/null and no other
// descriptor of ours, so it lives on after this process ends and holds
// nothing of it. An intermediate child that ends at
// once makes the new process an orphan: no zombie is left to reap. Any
// thread; false when the process could not be forked (a failed exec is not
// seen).
bool StartDetached(const std::vector<std::string>& arguments);

}  // namespace os
