#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace data {

// Turns the body of the altar file (Base64 of AES-256-CBC ciphertext) back
// into the page's text. Any thread; holds no state beyond the key and IV.
class AltarDecoder {
 public:
  // `key` must be 32 and `iv` 16 bytes long, else every Decode fails.
  AltarDecoder(std::string key, std::string iv);

  // The plaintext up to its first zero byte, or nothing when the body does
  // not decrypt: not Base64, a ciphertext that is not a positive multiple of
  // 16 bytes, or padding whose last byte n is larger than the plaintext or
  // whose last n bytes are not all n (n = 0 drops nothing).
  std::optional<std::string> Decode(std::string_view body) const;

 private:
  std::optional<std::string> Decrypt(const std::string& ciphertext) const;

  std::string key_;
  std::string iv_;
};

}  // namespace data
