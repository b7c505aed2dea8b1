#pragma once

#include "CefSSLInfo.h"

namespace browser::requests {

// What the runtime knows of a failed secure load. Immutable; any thread.
class SslInfo : public CefSSLInfo {
 public:
  SslInfo(cef_cert_status_t status, CefRefPtr<CefX509Certificate> certificate)
      : status_(status), certificate_(std::move(certificate)) {}

  cef_cert_status_t GetCertStatus() const override { return status_; }
  CefRefPtr<CefX509Certificate> GetX509Certificate() const override { return certificate_; }

 private:
  cef_cert_status_t status_;
  CefRefPtr<CefX509Certificate> certificate_;
};

}  // namespace browser::requests
