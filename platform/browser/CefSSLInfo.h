#pragma once

#include <cstdint>
#include <ctime>
#include <vector>

#include "CefTypes.h"

namespace browser {

// A name of a certificate (subject or issuer).
class CefX509CertPrincipal {
 public:
  virtual ~CefX509CertPrincipal() = default;
  // The common name, or else the organisation, or else the first unit.
  virtual CefString GetDisplayName() const = 0;
};

// One certificate and the chain of its issuers, in the order the server sent them.
class CefX509Certificate {
 public:
  using IssuerChainBinaryList = std::vector<std::string>;

  virtual ~CefX509Certificate() = default;
  // None when the certificate carries no such name.
  virtual CefRefPtr<CefX509CertPrincipal> GetSubject() const = 0;
  virtual CefRefPtr<CefX509CertPrincipal> GetIssuer() const = 0;
  // Raw bytes; empty when missing.
  virtual std::string GetSerialNumber() const = 0;
  // Seconds since the epoch; 0 when unknown.
  virtual std::time_t GetValidStart() const = 0;
  virtual std::time_t GetValidExpiry() const = 0;
  virtual std::string GetDEREncoded() const = 0;
  virtual std::string GetPEMEncoded() const = 0;
  virtual IssuerChainBinaryList GetDEREncodedIssuerChain() const = 0;
  virtual IssuerChainBinaryList GetPEMEncodedIssuerChain() const = 0;
};

class CefSSLInfo {
 public:
  virtual ~CefSSLInfo() = default;
  virtual cef_cert_status_t GetCertStatus() const = 0;
  // None when the engine could not tell the certificate.
  virtual CefRefPtr<CefX509Certificate> GetX509Certificate() const = 0;
};

}  // namespace browser
