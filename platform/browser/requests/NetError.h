#pragma once

#include <string>

#include "CefTypes.h"

namespace browser::requests {

// Chromium's network error names ("net::ERR_NAME_NOT_RESOLVED") as the
// engine reports them, read back into codes and certificate status bits.
// Any thread.
class NetError {
 public:
  // The code of `errorText`; ERR_FAILED (-2) for names we do not know, 0 for empty text.
  static cef_errorcode_t CodeOf(const std::string& errorText);
  static bool IsCertificateError(cef_errorcode_t code) { return code <= -200 && code > -300; }
  // The status bit that a certificate error stands for; 0 for others.
  static cef_cert_status_t CertStatusOf(cef_errorcode_t code);
};

}  // namespace browser::requests
