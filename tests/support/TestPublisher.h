#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

// A code-signing publisher for tests: an EC P-256 key and a self-signed
// certificate naming the organisation and common name, valid from an hour ago
// for a day, written as "<name>-key.pem" and "<name>.pem" into `folder`.
// Throws std::runtime_error when OpenSSL fails.
//
//   TestPublisher publisher(dir.Path(), "acme", "Acme Games", "Emberwatch");
//   // sign with publisher.KeyPem() and publisher.CertificatePem()
class TestPublisher {
 public:
  TestPublisher(const std::filesystem::path& folder, const std::string& name, const std::string& organisation,
                const std::string& commonName);

  const std::filesystem::path& KeyPem() const { return keyPem_; }
  const std::filesystem::path& CertificatePem() const { return certificatePem_; }

 private:
  std::filesystem::path keyPem_, certificatePem_;
};

}  // namespace testing_support
