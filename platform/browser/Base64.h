#pragma once

#include <string>

namespace browser {

// Base64 as the engine's protocol carries binary data. Any thread.
class Base64 {
 public:
  // Empty on malformed text.
  static std::string Decode(const std::string& text);
  static std::string Encode(const std::string& bytes);
};

}  // namespace browser
