#include "TestCertificate.h"

#include <chrono>
#include <optional>
#include <stdexcept>
#include <utility>

namespace testing_support {
namespace {

constexpr std::chrono::seconds kLifetime = std::chrono::hours{24};

void Check(bool ok, const std::string& error) {
  if (!ok) {
    throw std::runtime_error(error);
  }
}

// Another owner of the same certificate and key; OpenSSL counts the references.
services::Credential Share(X509* certificate, EVP_PKEY* key) {
  Check(X509_up_ref(certificate) == 1 && EVP_PKEY_up_ref(key) == 1, "sharing a certificate failed");
  return {services::X509Ptr(certificate), services::KeyPtr(key)};
}

}  // namespace

TestCertificate::TestCertificate(services::Credential credential) : credential_(std::move(credential)) {}

TestCertificate TestCertificate::MakeAuthority(const std::string& commonName) {
  std::string error;
  const auto authority = services::CertificateAuthority::Create(commonName, kLifetime, error);
  Check(authority.has_value(), error);
  return TestCertificate(Share(authority->Own().certificate.get(), authority->Own().key.get()));
}

TestCertificate TestCertificate::MakeServer(const std::vector<std::string>& names, const TestCertificate& issuer) {
  std::string error;
  std::optional<services::Credential> server =
      services::CertificateAuthority(Share(issuer.Certificate(), issuer.Key())).Issue(names, kLifetime, error);
  Check(server.has_value(), error);
  return TestCertificate(std::move(*server));
}

void TestCertificate::WriteCertificatePem(const std::filesystem::path& path) const {
  std::string error;
  Check(services::WritePemFile(path, Certificate(), error), error);
}

void TestCertificate::WriteKeyPem(const std::filesystem::path& path) const {
  std::string error;
  Check(services::WritePemFile(path, Key(), error), error);
}

}  // namespace testing_support
