// Feeds arbitrary altar-file bodies (Base64 prefix, block length, padding and
// zero-byte rules) to the decoder under a fixed test key.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "AltarDecoder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const data::AltarDecoder decoder("0123456789abcdef0123456789abcdef", "fedcba9876543210");
  const std::string_view body(reinterpret_cast<const char*>(data), size);
  const auto plaintext = decoder.Decode(body);
  if (plaintext && plaintext->find('\0') != std::string::npos) {
    __builtin_trap();  // the text must end before its first zero byte
  }
  return 0;
}
