#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "CertificateAuthority.h"

namespace testing_support {

// An in-memory certificate with its private key from services'
// CertificateAuthority, valid from an hour ago for a day, for TLS servers on
// loopback. Throws std::runtime_error when OpenSSL fails.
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
  X509* Certificate() const { return credential_.certificate.get(); }
  EVP_PKEY* Key() const { return credential_.key.get(); }

  void WriteCertificatePem(const std::filesystem::path& path) const;
  void WriteKeyPem(const std::filesystem::path& path) const;

 private:
  explicit TestCertificate(services::Credential credential);

  services::Credential credential_;
};

}  // namespace testing_support
