#pragma once

#include <openssl/x509.h>

#include "CefSSLInfo.h"

namespace browser::requests {

// A certificate's subject or issuer name, read once from OpenSSL. Any thread.
class X509CertPrincipal : public CefX509CertPrincipal {
 public:
  // None when `name` is null.
  static CefRefPtr<CefX509CertPrincipal> FromName(const X509_NAME* name);
  explicit X509CertPrincipal(CefString displayName) : displayName_(std::move(displayName)) {}

  CefString GetDisplayName() const override { return displayName_; }

 private:
  CefString displayName_;
};

}  // namespace browser::requests
