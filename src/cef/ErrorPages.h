#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "CefSSLInfo.h"
#include "CefTypes.h"

namespace cef {

// The pages the client handler shows in place of one that failed.

// The name of a network error code ("ERR_CERT_AUTHORITY_INVALID"), or "UNKNOWN".
const char* ErrorCodeName(browser::cef_errorcode_t code);
// "January 2, 2006 15:04:05" (UTC), or "Unspecified" for the epoch.
std::string TimeText(std::time_t time);
// The names of the set status bits, each followed by "<br/>", or "&nbsp;".
std::string CertStatusText(browser::cef_cert_status_t status);
// A table of the certificate's subject, issuer, serial, validity, status
// and its chain in DER and PEM form (base64).
std::string CertificateInfoText(const browser::CefSSLInfo& sslInfo);
// "Page failed to load" for `url` with the error's name and code, and
// `extraText` (HTML) when not empty.
std::string ErrorPageHtml(const std::string& url, browser::cef_errorcode_t code, const std::string& extraText);
// A data: address that shows `html`.
std::string HtmlDataAddress(const std::string& html);

}  // namespace cef
