#include "AltarFileEncoder.h"

#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "Base64.h"

namespace services {

namespace {

constexpr std::size_t kBlockBytes = 16;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* Bytes(std::string_view text) { return reinterpret_cast<const unsigned char*>(text.data()); }

}  // namespace

AltarFileEncoder::AltarFileEncoder(std::string key, std::string iv) : key_(std::move(key)), iv_(std::move(iv)) {}

std::optional<std::string> AltarFileEncoder::Encode(std::string_view plaintext) const {
  const std::optional<std::string> ciphertext = Encrypt(plaintext);
  return ciphertext ? std::optional(codec::Base64::Encode(*ciphertext)) : std::nullopt;
}

std::optional<std::string> AltarFileEncoder::Encrypt(std::string_view plaintext) const {
  // OpenSSL counts in int and the padding adds up to a block: half the range
  // stays clear of both.
  if (key_.size() != kKeyBytes || iv_.size() != kIvBytes || plaintext.size() > INT_MAX / 2) {
    return std::nullopt;
  }
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  std::string ciphertext(plaintext.size() + kBlockBytes, '\0');
  auto* out = reinterpret_cast<unsigned char*>(ciphertext.data());
  int written = 0;
  int finalWritten = 0;
  if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, Bytes(key_), Bytes(iv_)) != 1 ||
      EVP_EncryptUpdate(context.get(), out, &written, Bytes(plaintext), static_cast<int>(plaintext.size())) != 1 ||
      EVP_EncryptFinal_ex(context.get(), out + written, &finalWritten) != 1) {
    return std::nullopt;
  }
  ciphertext.resize(static_cast<std::size_t>(written + finalWritten));
  return ciphertext;
}

}  // namespace services
