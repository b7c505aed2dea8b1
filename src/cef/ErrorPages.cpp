#include "ErrorPages.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <utility>

#include "Base64.h"
#include "MarkupText.h"

namespace cef {

namespace {

constexpr std::pair<browser::cef_errorcode_t, const char*> kErrorNames[] = {
    {0, "ERR_NONE"},
    {-2, "ERR_FAILED"},
    {-3, "ERR_ABORTED"},
    {-4, "ERR_INVALID_ARGUMENT"},
    {-5, "ERR_INVALID_HANDLE"},
    {-6, "ERR_FILE_NOT_FOUND"},
    {-7, "ERR_TIMED_OUT"},
    {-8, "ERR_FILE_TOO_BIG"},
    {-9, "ERR_UNEXPECTED"},
    {-10, "ERR_ACCESS_DENIED"},
    {-11, "ERR_NOT_IMPLEMENTED"},
    {-100, "ERR_CONNECTION_CLOSED"},
    {-101, "ERR_CONNECTION_RESET"},
    {-102, "ERR_CONNECTION_REFUSED"},
    {-103, "ERR_CONNECTION_ABORTED"},
    {-104, "ERR_CONNECTION_FAILED"},
    {-105, "ERR_NAME_NOT_RESOLVED"},
    {-106, "ERR_INTERNET_DISCONNECTED"},
    {-107, "ERR_SSL_PROTOCOL_ERROR"},
    {-108, "ERR_ADDRESS_INVALID"},
    {-109, "ERR_ADDRESS_UNREACHABLE"},
    {-110, "ERR_SSL_CLIENT_AUTH_CERT_NEEDED"},
    {-111, "ERR_TUNNEL_CONNECTION_FAILED"},
    {-112, "ERR_NO_SSL_VERSIONS_ENABLED"},
    {-113, "ERR_SSL_VERSION_OR_CIPHER_MISMATCH"},
    {-114, "ERR_SSL_RENEGOTIATION_REQUESTED"},
    {-200, "ERR_CERT_COMMON_NAME_INVALID"},
    {-201, "ERR_CERT_DATE_INVALID"},
    {-202, "ERR_CERT_AUTHORITY_INVALID"},
    {-203, "ERR_CERT_CONTAINS_ERRORS"},
    {-204, "ERR_CERT_NO_REVOCATION_MECHANISM"},
    {-205, "ERR_CERT_UNABLE_TO_CHECK_REVOCATION"},
    {-206, "ERR_CERT_REVOKED"},
    {-207, "ERR_CERT_INVALID"},
    {-213, "ERR_CERT_END"},
    {-300, "ERR_INVALID_URL"},
    {-301, "ERR_DISALLOWED_URL_SCHEME"},
    {-302, "ERR_UNKNOWN_URL_SCHEME"},
    {-310, "ERR_TOO_MANY_REDIRECTS"},
    {-311, "ERR_UNSAFE_REDIRECT"},
    {-312, "ERR_UNSAFE_PORT"},
    {-320, "ERR_INVALID_RESPONSE"},
    {-321, "ERR_INVALID_CHUNKED_ENCODING"},
    {-322, "ERR_METHOD_NOT_SUPPORTED"},
    {-323, "ERR_UNEXPECTED_PROXY_AUTH"},
    {-324, "ERR_EMPTY_RESPONSE"},
    {-325, "ERR_RESPONSE_HEADERS_TOO_BIG"},
    {-400, "ERR_CACHE_MISS"},
    {-501, "ERR_INSECURE_RESPONSE"},
};

constexpr std::pair<browser::cef_cert_status_t, const char*> kCertStatusNames[] = {
    {0x1, "CERT_STATUS_COMMON_NAME_INVALID"},
    {0x2, "CERT_STATUS_DATE_INVALID"},
    {0x4, "CERT_STATUS_AUTHORITY_INVALID"},
    {0x10, "CERT_STATUS_NO_REVOCATION_MECHANISM"},
    {0x20, "CERT_STATUS_UNABLE_TO_CHECK_REVOCATION"},
    {0x40, "CERT_STATUS_REVOKED"},
    {0x80, "CERT_STATUS_INVALID"},
    {0x100, "CERT_STATUS_WEAK_SIGNATURE_ALGORITHM"},
    {0x400, "CERT_STATUS_NON_UNIQUE_NAME"},
    {0x800, "CERT_STATUS_WEAK_KEY"},
    {0x2000, "CERT_STATUS_PINNED_KEY_MISSING"},
    {0x4000, "CERT_STATUS_NAME_CONSTRAINT_VIOLATION"},
    {0x8000, "CERT_STATUS_VALIDITY_TOO_LONG"},
    {0x10000, "CERT_STATUS_IS_EV"},
    {0x20000, "CERT_STATUS_REV_CHECKING_ENABLED"},
    {0x80000, "CERT_STATUS_SHA1_SIGNATURE_PRESENT"},
    {0x100000, "CERT_STATUS_CT_COMPLIANCE_FAILED"},
};

constexpr std::array<const char*, 12> kMonths = {"January", "February", "March",     "April",   "May",      "June",
                                                 "July",    "August",   "September", "October", "November", "December"};

constexpr const char* kNoValue = "&nbsp;";
constexpr const char* kBinaryCell = "<td style=\"max-width:800px;overflow:scroll;\">";

std::string Base64OrNone(const std::string& bytes) { return bytes.empty() ? kNoValue : codec::Base64::Encode(bytes); }

std::string TwoDigits(int value) { return (value < 10 ? "0" : "") + std::to_string(value); }

// A principal's name as page text, or the empty-cell placeholder.
std::string DisplayName(const browser::CefRefPtr<browser::CefX509CertPrincipal>& principal) {
  return principal ? os::EscapeMarkup(principal->GetDisplayName()) : kNoValue;
}

std::string ChainRows(const browser::CefX509Certificate& certificate) {
  browser::CefX509Certificate::IssuerChainBinaryList der{certificate.GetDEREncoded()};
  browser::CefX509Certificate::IssuerChainBinaryList pem{certificate.GetPEMEncoded()};
  const auto derIssuers = certificate.GetDEREncodedIssuerChain();
  const auto pemIssuers = certificate.GetPEMEncodedIssuerChain();
  der.insert(der.end(), derIssuers.begin(), derIssuers.end());
  pem.insert(pem.end(), pemIssuers.begin(), pemIssuers.end());
  std::string rows;
  for (std::size_t i = 0; i < std::max(der.size(), pem.size()); ++i) {
    rows += std::string("<tr><td>DER Encoded*</td>") + kBinaryCell + Base64OrNone(i < der.size() ? der[i] : "") +
            "</td></tr><tr><td>PEM Encoded*</td>" + kBinaryCell + Base64OrNone(i < pem.size() ? pem[i] : "") +
            "</td></tr>";
  }
  return rows;
}

// Letters, digits and "-_.~" stay; every other byte is %XX.
std::string PercentEscape(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string escaped;
  for (const char character : text) {
    const auto byte = static_cast<unsigned char>(character);
    if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9') ||
        std::string_view("-_.~").find(character) != std::string_view::npos) {
      escaped += character;
    } else {
      escaped += '%';
      escaped += kHex[byte >> 4];
      escaped += kHex[byte & 0xF];
    }
  }
  return escaped;
}

}  // namespace

const char* ErrorCodeName(browser::cef_errorcode_t code) {
  const auto* found = std::find_if(std::begin(kErrorNames), std::end(kErrorNames),
                                   [code](const auto& entry) { return entry.first == code; });
  return found == std::end(kErrorNames) ? "UNKNOWN" : found->second;
}

std::string TimeText(std::time_t time) {
  std::tm fields{};
  if (time == 0 || gmtime_r(&time, &fields) == nullptr) {
    return "Unspecified";
  }
  const bool isMonth = fields.tm_mon >= 0 && fields.tm_mon < 12;
  return std::string(isMonth ? kMonths[static_cast<std::size_t>(fields.tm_mon)] : "Invalid") + " " +
         std::to_string(fields.tm_mday) + ", " + std::to_string(fields.tm_year + 1900) + " " +
         TwoDigits(fields.tm_hour) + ":" + TwoDigits(fields.tm_min) + ":" + TwoDigits(fields.tm_sec);
}

std::string CertStatusText(browser::cef_cert_status_t status) {
  std::string text;
  for (const auto& [bit, name] : kCertStatusNames) {
    if ((status & bit) != 0) {
      text += std::string(name) + "<br/>";
    }
  }
  return text.empty() ? kNoValue : text;
}

std::string CertificateInfoText(const browser::CefSSLInfo& sslInfo) {
  const auto certificate = sslInfo.GetX509Certificate();
  std::string text = "X.509 Certificate Information:<table border=1><tr><th>Field</th><th>Value</th></tr>";
  text += "<tr><td>Subject</td><td>" + (certificate ? DisplayName(certificate->GetSubject()) : kNoValue);
  text += "</td></tr><tr><td>Issuer</td><td>" + (certificate ? DisplayName(certificate->GetIssuer()) : kNoValue);
  text += "</td></tr><tr><td>Serial #*</td><td>" + Base64OrNone(certificate ? certificate->GetSerialNumber() : "");
  text += "</td></tr><tr><td>Valid Start</td><td>" + TimeText(certificate ? certificate->GetValidStart() : 0);
  text += "</td></tr><tr><td>Valid Expiry</td><td>" + TimeText(certificate ? certificate->GetValidExpiry() : 0);
  text += "</td></tr><tr><td>Status</td><td>" + CertStatusText(sslInfo.GetCertStatus()) + "</td></tr>";
  if (certificate) {
    text += ChainRows(*certificate);
  }
  return text + "</table> * Displayed value is base64 encoded.";
}

std::string ErrorPageHtml(const std::string& url, browser::cef_errorcode_t code, const std::string& extraText) {
  const std::string address = os::EscapeMarkup(url);
  std::string html =
      "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\"><h3>Page failed to load.</h3>URL: "
      "<a href=\"" +
      address + "\">" + address + "</a><br/>Error: " + ErrorCodeName(code) + " (" + std::to_string(code) + ")";
  if (!extraText.empty()) {
    html += "<br/>" + extraText;
  }
  return html + "</body></html>";
}

std::string HtmlDataAddress(const std::string& html) { return "data:text/html;base64," + PercentEscape(codec::Base64::Encode(html)); }

}  // namespace cef
