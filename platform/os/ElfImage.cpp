#include "ElfImage.h"

#include <elf.h>

#include <bit>
#include <cstdint>
#include <cstring>

namespace os {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#else
#error "No ELF machine type known for this architecture"
#endif

// Whether `count` entries of `entrySize` bytes from `offset` lie inside `size` bytes.
bool TableFits(std::uint64_t offset, std::uint64_t count, std::uint64_t entrySize, std::size_t size) {
  return offset <= size && count <= (size - offset) / (entrySize == 0 ? 1 : entrySize);
}

template <typename T>
T ReadAt(std::string_view image, std::uint64_t offset) {
  T value{};
  std::memcpy(&value, image.data() + offset, sizeof value);
  return value;
}

bool SegmentsFit(std::string_view image, const Elf64_Ehdr& header) {
  for (std::uint16_t i = 0; i < header.e_phnum; ++i) {
    const auto segment = ReadAt<Elf64_Phdr>(image, header.e_phoff + std::uint64_t{i} * header.e_phentsize);
    if (segment.p_type == PT_LOAD && (segment.p_offset > image.size() || segment.p_filesz > image.size() - segment.p_offset)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool IsCompleteElfExecutable(std::string_view image, std::string& error) {
  error = "the file is not an executable for this machine";
  if (image.size() < sizeof(Elf64_Ehdr) || std::memcmp(image.data(), ELFMAG, SELFMAG) != 0) {
    return false;
  }
  const auto header = ReadAt<Elf64_Ehdr>(image, 0);
  const unsigned char byteOrder = std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
  if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != byteOrder ||
      header.e_machine != kMachine || (header.e_type != ET_EXEC && header.e_type != ET_DYN)) {
    return false;
  }
  error = "the executable is incomplete";
  if (header.e_phnum == 0 || header.e_phentsize != sizeof(Elf64_Phdr) ||
      !TableFits(header.e_phoff, header.e_phnum, header.e_phentsize, image.size()) || !SegmentsFit(image, header)) {
    return false;
  }
  if (header.e_shnum != 0 && (header.e_shentsize != sizeof(Elf64_Shdr) ||
                              !TableFits(header.e_shoff, header.e_shnum, header.e_shentsize, image.size()))) {
    return false;
  }
  error.clear();
  return true;
}

}  // namespace os
