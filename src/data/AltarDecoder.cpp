#include "AltarDecoder.h"

#include <algorithm>
#include <climits>
#include <memory>

#include <openssl/evp.h>

#include "Base64.h"

namespace data {

namespace {

constexpr std::size_t kKeyBytes = 32;
constexpr std::size_t kIvBytes = 16;
constexpr std::size_t kBlockBytes = 16;

struct CipherContextDeleter {
  void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};

const unsigned char* Bytes(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

// Drops the padding: n = the last byte, which the last n bytes must all equal.
bool RemovePadding(std::string& plaintext) {
  const auto n = static_cast<unsigned char>(plaintext.back());
  if (n > plaintext.size() ||
      !std::all_of(plaintext.end() - n, plaintext.end(), [n](char c) { return static_cast<unsigned char>(c) == n; })) {
    return false;
  }
  plaintext.resize(plaintext.size() - n);
  return true;
}

}  // namespace

AltarDecoder::AltarDecoder(std::string key, std::string iv) : key_(std::move(key)), iv_(std::move(iv)) {}

std::optional<std::string> AltarDecoder::Decode(std::string_view body) const {
  std::optional<std::string> plaintext = Decrypt(codec::Base64::DecodePrefix(body));
  if (!plaintext || !RemovePadding(*plaintext)) {
    return std::nullopt;
  }
  plaintext->resize(std::min(plaintext->find('\0'), plaintext->size()));
  return plaintext;
}

std::optional<std::string> AltarDecoder::Decrypt(const std::string& ciphertext) const {
  if (key_.size() != kKeyBytes || iv_.size() != kIvBytes || ciphertext.empty() ||
      ciphertext.size() % kBlockBytes != 0 || ciphertext.size() > INT_MAX) {
    return std::nullopt;
  }
  const std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter> context(EVP_CIPHER_CTX_new());
  std::string plaintext(ciphertext.size(), '\0');
  int written = 0;
  if (!context || EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, Bytes(key_), Bytes(iv_)) != 1 ||
      EVP_CIPHER_CTX_set_padding(context.get(), 0) != 1 ||
      EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plaintext.data()), &written,
                        Bytes(ciphertext), static_cast<int>(ciphertext.size())) != 1) {
    return std::nullopt;
  }
  plaintext.resize(static_cast<std::size_t>(written));
  return plaintext;
}

}  // namespace data
