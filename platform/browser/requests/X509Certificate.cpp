#include "requests/X509Certificate.h"

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <memory>

#include "requests/X509CertPrincipal.h"

namespace browser::requests {

namespace {

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
using X509Ptr = std::unique_ptr<X509, X509Free>;

X509Ptr ParseDer(const std::string& der) {
  const auto* bytes = reinterpret_cast<const unsigned char*>(der.data());
  return X509Ptr(d2i_X509(nullptr, &bytes, static_cast<long>(der.size())));
}

std::time_t ToTime(const ASN1_TIME* time) {
  std::tm parts{};
  if (time == nullptr || ASN1_TIME_to_tm(time, &parts) != 1) {
    return 0;
  }
  return timegm(&parts);
}

std::string SerialBytes(const X509* certificate) {
  BIGNUM* number = ASN1_INTEGER_to_BN(X509_get0_serialNumber(certificate), nullptr);
  if (number == nullptr) {
    return {};
  }
  std::string bytes(static_cast<std::size_t>(BN_num_bytes(number)), '\0');
  BN_bn2bin(number, reinterpret_cast<unsigned char*>(bytes.data()));
  BN_free(number);
  return bytes;
}

}  // namespace

CefRefPtr<CefX509Certificate> X509Certificate::FromDerChain(const std::vector<std::string>& chain) {
  if (chain.empty()) {
    return nullptr;
  }
  const X509Ptr leaf = ParseDer(chain.front());
  if (!leaf) {
    return nullptr;
  }
  auto certificate = std::make_shared<X509Certificate>();
  certificate->subject_ = X509CertPrincipal::FromName(X509_get_subject_name(leaf.get()));
  certificate->issuer_ = X509CertPrincipal::FromName(X509_get_issuer_name(leaf.get()));
  certificate->serial_ = SerialBytes(leaf.get());
  certificate->validStart_ = ToTime(X509_get0_notBefore(leaf.get()));
  certificate->validExpiry_ = ToTime(X509_get0_notAfter(leaf.get()));
  certificate->der_ = chain.front();
  certificate->issuers_.assign(chain.begin() + 1, chain.end());
  return certificate;
}

CefX509Certificate::IssuerChainBinaryList X509Certificate::GetPEMEncodedIssuerChain() const {
  IssuerChainBinaryList pems;
  for (const std::string& der : issuers_) {
    pems.push_back(ToPem(der));
  }
  return pems;
}

std::string X509Certificate::ToPem(const std::string& der) {
  const X509Ptr parsed = ParseDer(der);
  BIO* memory = BIO_new(BIO_s_mem());
  if (!parsed || memory == nullptr || PEM_write_bio_X509(memory, parsed.get()) != 1) {
    BIO_free(memory);
    return {};
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(memory, &data);
  std::string pem(data, static_cast<std::size_t>(length));
  BIO_free(memory);
  return pem;
}

}  // namespace browser::requests
