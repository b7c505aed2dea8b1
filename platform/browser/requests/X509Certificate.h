#pragma once

#include <string>
#include <vector>

#include "CefSSLInfo.h"

namespace browser::requests {

// A certificate chain as a server sent it (leaf first), parsed from DER with
// OpenSSL. Immutable; any thread.
class X509Certificate : public CefX509Certificate {
 public:
  // None when the chain is empty or its first certificate does not parse.
  static CefRefPtr<CefX509Certificate> FromDerChain(const std::vector<std::string>& chain);

  CefRefPtr<CefX509CertPrincipal> GetSubject() const override { return subject_; }
  CefRefPtr<CefX509CertPrincipal> GetIssuer() const override { return issuer_; }
  std::string GetSerialNumber() const override { return serial_; }
  std::time_t GetValidStart() const override { return validStart_; }
  std::time_t GetValidExpiry() const override { return validExpiry_; }
  std::string GetDEREncoded() const override { return der_; }
  std::string GetPEMEncoded() const override { return ToPem(der_); }
  IssuerChainBinaryList GetDEREncodedIssuerChain() const override { return issuers_; }
  IssuerChainBinaryList GetPEMEncodedIssuerChain() const override;

 private:
  static std::string ToPem(const std::string& der);

  CefRefPtr<CefX509CertPrincipal> subject_;
  CefRefPtr<CefX509CertPrincipal> issuer_;
  std::string serial_;
  std::time_t validStart_ = 0;
  std::time_t validExpiry_ = 0;
  std::string der_;
  IssuerChainBinaryList issuers_;
};

}  // namespace browser::requests
