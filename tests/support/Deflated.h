#pragma once

#include <zlib.h>

#include <string>

namespace testing_support {

// `text` as one zlib stream, as the program's sender packs a datagram; empty
// when zlib fails.
inline std::string Deflated(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                text.size(), Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  compressed.resize(size);
  return compressed;
}

}  // namespace testing_support
