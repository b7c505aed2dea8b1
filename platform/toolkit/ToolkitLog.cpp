#include "ToolkitLog.h"

#include <cstdio>
#include <string>

namespace toolkit {

void ToolkitLog(std::string_view source, std::string_view function, std::string_view text) {
  // One write per line, so lines of different threads do not interleave.
  std::string line = "soui4 [";
  line.append(source).append("] ").append(function).append(": ").append(text).append("\n");
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace toolkit
