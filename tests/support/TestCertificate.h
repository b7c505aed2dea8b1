#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace testing_support {

struct X509Deleter {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// An in-memory certificate with its private key (EC P-256), valid from an
// hour ago for a day, for TLS servers on loopback. Throws std::runtime_error
// when OpenSSL fails.
//
//   TestCertificate authority = TestCertificate::MakeAuthority("Test CA");
//   TestCertificate server = TestCertificate::MakeServer({"localhost", "127.0.0.1"}, authority);
//   httplib::SSLServer https(server.Certificate(), server.Key());
//   authority.WriteCertificatePem(dir / "ca.pem");  // for the client's trust
class TestCertificate {
 public:
  // A self-signed certificate authority.
  static TestCertificate MakeAuthority(const std::string& commonName);
  // A server certificate signed by `issuer` whose subject alternative names
  // are `names`: numeric IPv4/IPv6 addresses become IP entries, others DNS.
  static TestCertificate MakeServer(const std::vector<std::string>& names,
                                    const TestCertificate& issuer);

  // Owned by this object; httplib::SSLServer takes its own references.
  X509* Certificate() const { return certificate_.get(); }
  EVP_PKEY* Key() const { return key_.get(); }

  void WriteCertificatePem(const std::filesystem::path& path) const;
  void WriteKeyPem(const std::filesystem::path& path) const;

 private:
  TestCertificate(X509Ptr certificate, KeyPtr key);

  X509Ptr certificate_;
  KeyPtr key_;
};

}  // namespace testing_support
