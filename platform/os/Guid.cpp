#include "Guid.h"

#include <sys/random.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace os {
namespace {

static_assert(sizeof(GUID) == 16, "GUID has no padding");

constexpr std::uint16_t kVersionMask = 0x0FFF;
constexpr std::uint16_t kVersion4 = 0x4000;
constexpr std::uint8_t kVariantMask = 0x3F;
constexpr std::uint8_t kVariantRfc4122 = 0x80;

// Fills `bytes` completely from the kernel's random source; false on failure.
bool FillRandom(unsigned char* bytes, std::size_t count) {
  std::size_t filled = 0;
  while (filled < count) {
    const ssize_t got = ::getrandom(bytes + filled, count - filled, 0);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      return false;
    }
    filled += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<GUID> CoCreateGuid() {
  unsigned char bytes[sizeof(GUID)];
  if (!FillRandom(bytes, sizeof(bytes))) {
    return std::nullopt;
  }
  GUID guid;
  std::memcpy(&guid, bytes, sizeof(guid));
  guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & kVersionMask) | kVersion4);
  guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & kVariantMask) | kVariantRfc4122);
  return guid;
}

}  // namespace os
