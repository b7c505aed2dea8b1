// Feeds arbitrary update files (signature trailer, CMS structure, ELF
// headers) to the parts that read them before any trust is consulted.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "CodeSignature.h"
#include "ElfImage.h"
#include "SignedImage.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view file(reinterpret_cast<const char*>(data), size);
  std::string error;
  if (const auto parts = os::SplitSignedImage(file, error)) {
    if (parts->image.size() + parts->signature.size() > file.size() || parts->signature.empty()) {
      __builtin_trap();  // the parts must lie inside the file
    }
    os::IsCompleteElfExecutable(parts->image, error);
  }
  os::ReadImagePublisher(file, error);
  return 0;
}
