#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace os {

// A signed executable: the image bytes, then a detached DER CMS signature over
// exactly those bytes, then a 12-byte descriptor (signature kind and its
// big-endian length) and a 28-byte magic text, as appended module signatures
// are laid out.
struct SignedImage {
  std::string_view image;
  std::string_view signature;
};

// Largest signature accepted: a certificate chain with room to spare.
inline constexpr std::size_t kMaxSignatureBytes = 64u << 10;

// Whether `file` ends in the magic text (a signature is appended, sound or not).
bool HasSignatureTrailer(std::string_view file);

// Splits `file` into image and signature, viewing into `file`. Nothing, with
// one line in `error`, when the trailer is missing or malformed or claims a
// signature larger than kMaxSignatureBytes or than what precedes it. Any thread.
std::optional<SignedImage> SplitSignedImage(std::string_view file, std::string& error);

// The file made of `image` with `signature` and the trailer appended.
std::string AppendSignature(std::string_view image, std::string_view signature);

}  // namespace os
