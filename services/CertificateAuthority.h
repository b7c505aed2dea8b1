#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace services {

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A certificate with its private key, both owned.
struct Credential {
  X509Ptr certificate;
  KeyPtr key;
};

// A certificate authority that issues server certificates for TLS on this
// machine: EC P-256 keys, X.509 v3, SHA-256 signatures, random serials.
// Certificates are valid from an hour ago (clock skew) until `lifetime` from
// now; a negative lifetime makes one that has already expired. Any thread;
// failures return nothing and set `error` to one line.
//
//   auto authority = CertificateAuthority::Create("Local CA", 24h, error);
//   auto server = authority->Issue({"localhost", "127.0.0.1"}, 24h, error);
class CertificateAuthority {
 public:
  // A new self-signed authority named `commonName`.
  static std::optional<CertificateAuthority> Create(const std::string& commonName, std::chrono::seconds lifetime,
                                                    std::string& error);
  // The authority that `credential` (a CA certificate and its key) stands for.
  explicit CertificateAuthority(Credential credential);

  // A server certificate for `names` (numeric IPv4/IPv6 addresses become IP
  // entries, others DNS; the first is also the common name).
  std::optional<Credential> Issue(const std::vector<std::string>& names, std::chrono::seconds lifetime,
                                  std::string& error) const;

  // Whether `certificate` names this authority as issuer and carries its signature.
  bool HasIssued(X509* certificate) const;

  // Owned by this object.
  const Credential& Own() const { return credential_; }

 private:
  Credential credential_;
};

// Writes `certificate` (mode 0644) or `key` (mode 0600) as PEM to `path`,
// replacing it at once: the text goes to a new file beside it that is synced
// and then renamed over `path`. False with `error` set when that fails.
bool WritePemFile(const std::filesystem::path& path, X509* certificate, std::string& error);
bool WritePemFile(const std::filesystem::path& path, EVP_PKEY* key, std::string& error);

// The files of the local CA in its folder.
struct TlsFiles {
  std::filesystem::path caCertificate, serverCertificate, serverKey;
};

// Keeps a local CA ("ca.pem", "ca-key.pem") and a server certificate it
// issued for localhost, 127.0.0.1 and ::1 ("server.pem", "server-key.pem")
// in `folder`, which must exist. Reuses the files while they belong together
// and stay valid for at least another day; otherwise makes all four anew.
// Call from one thread at a time; nothing (with a line in `error`) when the
// files cannot be made.
std::optional<TlsFiles> LoadOrCreateLocalCa(const std::filesystem::path& folder, std::string& error);

// A self-signed code-signing certificate naming `organisation` (O) and
// `commonName` (CN), with its key: a publisher whose certificate signs
// update files. Valid from an hour ago until `lifetime` from now.
std::optional<Credential> MakePublisher(const std::string& organisation, const std::string& commonName,
                                        std::chrono::seconds lifetime, std::string& error);

// The local update publisher's files in its folder.
struct PublisherFiles {
  std::filesystem::path certificate, key;
};

// Keeps a local update publisher ("publisher.pem", "publisher-key.pem") in
// `folder`, which must exist, for signing updates the local services serve
// (emberwatch-sign-update). Reuses the files while they belong together and
// stay valid for another day; otherwise makes them anew. Nothing (with a
// line in `error`) when they cannot be made.
std::optional<PublisherFiles> LoadOrCreateLocalPublisher(const std::filesystem::path& folder, std::string& error);

}  // namespace services
