#include "TestPublisher.h"

#include <chrono>
#include <optional>
#include <stdexcept>

#include "CertificateAuthority.h"

namespace testing_support {

TestPublisher::TestPublisher(const std::filesystem::path& folder, const std::string& name,
                             const std::string& organisation, const std::string& commonName)
    : keyPem_(folder / (name + "-key.pem")), certificatePem_(folder / (name + ".pem")) {
  std::string error;
  const std::optional<services::Credential> publisher =
      services::MakePublisher(organisation, commonName, std::chrono::hours{24}, error);
  if (!publisher || !services::WritePemFile(keyPem_, publisher->key.get(), error) ||
      !services::WritePemFile(certificatePem_, publisher->certificate.get(), error)) {
    throw std::runtime_error("TestPublisher: " + error);
  }
}

}  // namespace testing_support
