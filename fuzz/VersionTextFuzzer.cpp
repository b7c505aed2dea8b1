// Feeds arbitrary version pages (error pages, portals, binary junk) to the
// reader of the published version.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "VersionText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  if (const auto version = update::ReadVersionText(page)) {
    // A version is digits and dots, bounded, found in the page, and reads as itself.
    if (version->empty() || version->size() > update::kMaxVersionLength ||
        version->find_first_not_of("0123456789.") != std::string_view::npos ||
        page.find(*version) == std::string_view::npos || update::ReadVersionText(*version) != version) {
      __builtin_trap();
    }
  }
  return 0;
}
