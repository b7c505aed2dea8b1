#include "TestCertificate.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/bio.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <atomic>
#include <functional>
#include <stdexcept>
#include <utility>

namespace testing_support {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

constexpr long kOneHour = 60 * 60;
constexpr long kOneDay = 24 * kOneHour;

void Check(bool ok, const char* what) {
  if (!ok) {
    throw std::runtime_error(std::string("OpenSSL failed: ") + what);
  }
}

KeyPtr MakeKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "EVP_EC_gen");
  return key;
}

// A certificate for `key` named `commonName`, not yet signed; the issuer
// name and extensions are added by the caller.
X509Ptr MakeUnsigned(const std::string& commonName, EVP_PKEY* key) {
  static std::atomic<long> nextSerial{1};
  X509Ptr certificate(X509_new());
  Check(certificate != nullptr, "X509_new");
  X509* raw = certificate.get();
  X509_NAME* subject = X509_get_subject_name(raw);
  Check(X509_set_version(raw, X509_VERSION_3) == 1 &&
            ASN1_INTEGER_set(X509_get_serialNumber(raw), nextSerial++) == 1 &&
            X509_gmtime_adj(X509_getm_notBefore(raw), -kOneHour) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(raw), kOneDay) != nullptr &&
            X509_set_pubkey(raw, key) == 1 &&
            X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_UTF8,
                                       reinterpret_cast<const unsigned char*>(commonName.c_str()),
                                       -1, -1, 0) == 1,
        "building the certificate");
  return certificate;
}

void AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str());
  Check(extension != nullptr, "X509V3_EXT_nconf_nid");
  const int added = X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
  Check(added == 1, "X509_add_ext");
}

bool IsNumericAddress(const std::string& name) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, name.c_str(), address) == 1 ||
         inet_pton(AF_INET6, name.c_str(), address) == 1;
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string entries;
  for (const std::string& name : names) {
    entries += (entries.empty() ? "" : ",") + std::string(IsNumericAddress(name) ? "IP:" : "DNS:") + name;
  }
  return entries;
}

void WritePem(const std::filesystem::path& path, const std::function<int(BIO*)>& write) {
  BioPtr file(BIO_new_file(path.c_str(), "w"));
  Check(file != nullptr && write(file.get()) == 1, "writing a PEM file");
}

}  // namespace

TestCertificate::TestCertificate(X509Ptr certificate, KeyPtr key)
    : certificate_(std::move(certificate)), key_(std::move(key)) {}

TestCertificate TestCertificate::MakeAuthority(const std::string& commonName) {
  KeyPtr key = MakeKey();
  X509Ptr certificate = MakeUnsigned(commonName, key.get());
  X509* raw = certificate.get();
  Check(X509_set_issuer_name(raw, X509_get_subject_name(raw)) == 1, "X509_set_issuer_name");
  AddExtension(raw, raw, NID_basic_constraints, "critical,CA:TRUE");
  AddExtension(raw, raw, NID_key_usage, "critical,keyCertSign,cRLSign");
  AddExtension(raw, raw, NID_subject_key_identifier, "hash");
  Check(X509_sign(raw, key.get(), EVP_sha256()) > 0, "X509_sign");
  return TestCertificate(std::move(certificate), std::move(key));
}

TestCertificate TestCertificate::MakeServer(const std::vector<std::string>& names,
                                            const TestCertificate& issuer) {
  Check(!names.empty(), "a server certificate needs a name");
  KeyPtr key = MakeKey();
  X509Ptr certificate = MakeUnsigned(names.front(), key.get());
  X509* raw = certificate.get();
  X509* issuerCertificate = issuer.Certificate();
  Check(X509_set_issuer_name(raw, X509_get_subject_name(issuerCertificate)) == 1,
        "X509_set_issuer_name");
  AddExtension(raw, issuerCertificate, NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(raw, issuerCertificate, NID_key_usage, "critical,digitalSignature");
  AddExtension(raw, issuerCertificate, NID_ext_key_usage, "serverAuth");
  AddExtension(raw, issuerCertificate, NID_subject_key_identifier, "hash");
  AddExtension(raw, issuerCertificate, NID_authority_key_identifier, "keyid:always");
  AddExtension(raw, issuerCertificate, NID_subject_alt_name, SubjectAltNames(names));
  Check(X509_sign(raw, issuer.Key(), EVP_sha256()) > 0, "X509_sign");
  return TestCertificate(std::move(certificate), std::move(key));
}

void TestCertificate::WriteCertificatePem(const std::filesystem::path& path) const {
  WritePem(path, [this](BIO* file) { return PEM_write_bio_X509(file, certificate_.get()); });
}

void TestCertificate::WriteKeyPem(const std::filesystem::path& path) const {
  WritePem(path, [this](BIO* file) {
    return PEM_write_bio_PrivateKey(file, key_.get(), nullptr, nullptr, 0, nullptr, nullptr);
  });
}

}  // namespace testing_support
