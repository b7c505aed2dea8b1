#pragma once

#include <cstdint>
#include <optional>

namespace os {

// A 128-bit identifier laid out like the Windows GUID.
struct GUID {
  std::uint32_t Data1;
  std::uint16_t Data2;
  std::uint16_t Data3;
  std::uint8_t Data4[8];
};

// A new random GUID (RFC 4122 version 4: the version nibble is the top of
// Data3, the variant bits the top of Data4[0]) drawn from the kernel's random
// source. Any thread. Empty when the random source fails.
std::optional<GUID> CoCreateGuid();

}  // namespace os
