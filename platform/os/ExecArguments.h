#pragma once

#include <string>
#include <vector>

namespace os {

// Pointers to `texts` ending with a null pointer, as exec takes its
// arguments and environment; valid while `texts` is unchanged. Made before
// a fork, so the child between fork and exec allocates nothing.
inline std::vector<char*> ExecArguments(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) {
    pointers.push_back(text.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace os
