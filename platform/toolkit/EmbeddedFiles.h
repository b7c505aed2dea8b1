#pragma once

#include <span>
#include <string_view>

namespace toolkit {

// One file built into the executable by emberwatch_embed_resources
// (cmake/EmbedResources.cmake): its path relative to the embedded folder,
// with '/' separators, and its exact bytes. Both views point into static
// data, so they stay valid for the life of the program.
struct EmbeddedFile {
  std::string_view path;
  std::string_view bytes;
};

// Every file of one embedded folder, sorted by path. The generated function
// that returns it (say `EmbeddedFiles TestResources();`) is declared by
// whoever uses it, inside namespace toolkit.
using EmbeddedFiles = std::span<const EmbeddedFile>;

}  // namespace toolkit
