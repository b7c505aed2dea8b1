#include "TestPublisher.h"

#include <openssl/evp.h>
#include <openssl/x509v3.h>

#include <memory>
#include <stdexcept>

#include "CertificateAuthority.h"

namespace testing_support {

namespace {

constexpr long kHour = 3600;

void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("TestPublisher: ") + what);
  }
}

void AddName(X509_NAME* name, const char* field, const std::string& value) {
  Check(X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8, reinterpret_cast<const unsigned char*>(value.c_str()),
                                   -1, -1, 0) == 1,
        "name");
}

void AddExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value);
  const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  Check(added, "extension");
}

}  // namespace

TestPublisher::TestPublisher(const std::filesystem::path& folder, const std::string& name,
                             const std::string& organisation, const std::string& commonName)
    : keyPem_(folder / (name + "-key.pem")), certificatePem_(folder / (name + ".pem")) {
  services::KeyPtr key(EVP_EC_gen("P-256"));
  services::X509Ptr certificate(X509_new());
  Check(key && certificate, "key");
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), static_cast<long>(std::hash<std::string>{}(name) & 0x7fffffff));
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -kHour);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * kHour);
  X509_NAME* subject = X509_get_subject_name(certificate.get());
  AddName(subject, "O", organisation);
  AddName(subject, "CN", commonName);
  Check(X509_set_issuer_name(certificate.get(), subject) == 1, "issuer");
  Check(X509_set_pubkey(certificate.get(), key.get()) == 1, "public key");
  AddExtension(certificate.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(certificate.get(), NID_key_usage, "critical,digitalSignature");
  Check(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");
  std::string error;
  Check(services::WritePemFile(keyPem_, key.get(), error) && services::WritePemFile(certificatePem_, certificate.get(), error),
        "write");
}

}  // namespace testing_support
