// Feeds arbitrary texts to both decodings and arbitrary bytes to the
// encoding: a whole text decodes to what its prefix gives and encodes back
// to a text of its length; any bytes come back from their own encoding.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const auto whole = codec::Base64::Decode(input);
  const std::string prefix = codec::Base64::DecodePrefix(input);
  if (whole && (*whole != prefix || codec::Base64::Encode(*whole).size() != input.size())) {
    __builtin_trap();
  }
  if (codec::Base64::Decode(codec::Base64::Encode(input)) != input) {
    __builtin_trap();
  }
  return 0;
}
