#pragma once

#include <openssl/evp.h>

#include <memory>
#include <string>

#include "Base64.h"

namespace testing_support {

constexpr const char* kTestAltarKey = "k7Qm2Zr9Xc4Lp8Vt1Bn6Hs3Jd5Fg0Wy2";
constexpr const char* kTestAltarIv = "Iv4Rt8Ue2Wq6Oy0P";

// Standard PKCS#7 padding to whole 16-byte blocks.
inline std::string Pad(std::string plaintext) {
  const std::size_t n = 16 - plaintext.size() % 16;
  plaintext.append(n, static_cast<char>(n));
  return plaintext;
}

// AES-256-CBC of whole blocks, no padding of its own, as an altar file's maker would.
inline std::string EncryptBlocks(const std::string& blocks, const std::string& key = kTestAltarKey,
                                 const std::string& iv = kTestAltarIv) {
  std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                          EVP_CIPHER_CTX_free);
  std::string out(blocks.size(), '\0');
  int written = 0;
  EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr,
                     reinterpret_cast<const unsigned char*>(key.data()),
                     reinterpret_cast<const unsigned char*>(iv.data()));
  EVP_CIPHER_CTX_set_padding(context.get(), 0);
  EVP_EncryptUpdate(context.get(), reinterpret_cast<unsigned char*>(out.data()), &written,
                    reinterpret_cast<const unsigned char*>(blocks.data()), static_cast<int>(blocks.size()));
  out.resize(static_cast<std::size_t>(written));
  return out;
}

// A well-made altar file body for `plaintext`.
inline std::string AltarFile(const std::string& plaintext) { return codec::Base64::Encode(EncryptBlocks(Pad(plaintext))); }

}  // namespace testing_support
