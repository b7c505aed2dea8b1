#include "SignedImage.h"

#include <array>
#include <cstdint>

namespace os {

namespace {

constexpr std::string_view kMagic = "~Module signature appended~\n";
constexpr std::size_t kDescriptorBytes = 12;
constexpr std::size_t kTrailerBytes = kDescriptorBytes + kMagic.size();
// Descriptor byte 2: the signature is a PKCS#7 / CMS structure.
constexpr unsigned char kIdPkcs7 = 2;
constexpr std::size_t kIdTypeOffset = 2;
constexpr std::size_t kLengthOffset = 8;

}  // namespace

bool HasSignatureTrailer(std::string_view file) {
  return file.size() >= kTrailerBytes && file.substr(file.size() - kMagic.size()) == kMagic;
}

std::optional<SignedImage> SplitSignedImage(std::string_view file, std::string& error) {
  if (!HasSignatureTrailer(file)) {
    error = "the file carries no signature";
    return std::nullopt;
  }
  const std::string_view descriptor = file.substr(file.size() - kTrailerBytes, kDescriptorBytes);
  std::uint32_t length = 0;
  for (std::size_t i = kLengthOffset; i < kDescriptorBytes; ++i) {
    length = (length << 8) | static_cast<unsigned char>(descriptor[i]);
  }
  const bool zeroFields = descriptor.substr(0, kIdTypeOffset).find_first_not_of('\0') == std::string_view::npos &&
                          descriptor.substr(kIdTypeOffset + 1, kLengthOffset - kIdTypeOffset - 1)
                                  .find_first_not_of('\0') == std::string_view::npos;
  if (static_cast<unsigned char>(descriptor[kIdTypeOffset]) != kIdPkcs7 || !zeroFields) {
    error = "the signature trailer is malformed";
    return std::nullopt;
  }
  const std::size_t available = file.size() - kTrailerBytes;
  if (length == 0 || length > kMaxSignatureBytes || length > available) {
    error = "the signature trailer claims " + std::to_string(length) + " bytes of signature, the file holds " +
            std::to_string(available) + " before it";
    return std::nullopt;
  }
  return SignedImage{file.substr(0, available - length), file.substr(available - length, length)};
}

std::string AppendSignature(std::string_view image, std::string_view signature) {
  std::array<char, kDescriptorBytes> descriptor{};
  descriptor[kIdTypeOffset] = static_cast<char>(kIdPkcs7);
  const auto length = static_cast<std::uint32_t>(signature.size());
  for (std::size_t i = 0; i < 4; ++i) {
    descriptor[kLengthOffset + i] = static_cast<char>((length >> (24 - 8 * i)) & 0xffu);
  }
  std::string file;
  file.reserve(image.size() + signature.size() + kTrailerBytes);
  file.append(image).append(signature).append(descriptor.data(), descriptor.size()).append(kMagic);
  return file;
}

}  // namespace os
