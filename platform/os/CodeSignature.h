#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace os {

// Who signed an executable: the organisation and common name of the signing
// certificate's subject.
struct Publisher {
  std::string organisation;
  std::string commonName;
  bool operator==(const Publisher&) const = default;
};

// Code signatures of executables in the appended-signature layout of
// SignedImage.h, as detached CMS (PKCS#7) structures made and checked with
// OpenSSL. All functions: any thread; failures return nothing with one line
// in `error`.

// A detached DER CMS signature over `image` by the PEM key and certificate.
std::optional<std::string> SignImage(std::string_view image, const std::filesystem::path& keyPem,
                                     const std::filesystem::path& certificatePem, std::string& error);

// The publisher of `file` (a complete signed executable) when its signature
// verifies over exactly the image bytes, by a single signer whose certificate
// chains to one in `trustPem`.
std::optional<Publisher> VerifySignedImage(std::string_view file, const std::filesystem::path& trustPem,
                                           std::string& error);

// The publisher named by the signature appended to `file` when that signature
// matches the image bytes; its certificate is not checked against any trust
// (for the running program's own file). An unsigned file gives nothing with
// `error` empty.
std::optional<Publisher> ReadImagePublisher(std::string_view file, std::string& error);

}  // namespace os
