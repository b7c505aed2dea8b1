#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace services {

// Makes the altar file from the altar page's text: AES-256-CBC with PKCS#7
// padding, then standard Base64 with '=' padding on one line, the form the
// client's AltarDecoder reads. Any thread; holds no state beyond key and IV.
class AltarFileEncoder {
 public:
  static constexpr std::size_t kKeyBytes = 32;
  static constexpr std::size_t kIvBytes = 16;

  // `key` must be kKeyBytes and `iv` kIvBytes long, else every Encode fails.
  AltarFileEncoder(std::string key, std::string iv);

  // The file's text, or nothing when the key or IV has the wrong length or
  // OpenSSL fails.
  std::optional<std::string> Encode(std::string_view plaintext) const;

 private:
  std::optional<std::string> Encrypt(std::string_view plaintext) const;

  std::string key_;
  std::string iv_;
};

}  // namespace services
