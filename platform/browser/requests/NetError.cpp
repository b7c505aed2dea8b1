/*
 * Translates the engine's error texts into numeric codes, and codes into certificate status bits,
 * by linear search in one constant table. CodeOf searches by name and CertStatusOf by code, so a
 * new error needs a single row with all three values. Nothing here changes at run time, which is
 * why calls from several threads need no lock.
 */
#include "requests/NetError.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace browser::requests {

namespace {

// `name` is stored without the "net::ERR_" prefix, and `certStatus` is 0 for errors that have
// nothing to do with certificates.
struct KnownError {
  std::string_view name;
  cef_errorcode_t code;
  cef_cert_status_t certStatus;
};

constexpr cef_errorcode_t kFailed = -2;
constexpr std::string_view kPrefix = "net::ERR_";

// Names and codes are unique, so the order of the rows does not affect a search. Status bits are
// not unique: -203, -207, -215 and -217 share 1u << 7, so a bit cannot be turned back into one
// code.
constexpr std::array kKnownErrors{
    KnownError{"FAILED", -2, 0},
    KnownError{"ABORTED", -3, 0},
    KnownError{"INVALID_ARGUMENT", -4, 0},
    KnownError{"FILE_NOT_FOUND", -6, 0},
    KnownError{"TIMED_OUT", -7, 0},
    KnownError{"ACCESS_DENIED", -10, 0},
    KnownError{"BLOCKED_BY_CLIENT", -20, 0},
    KnownError{"NETWORK_CHANGED", -21, 0},
    KnownError{"BLOCKED_BY_RESPONSE", -27, 0},
    KnownError{"CONNECTION_CLOSED", -100, 0},
    KnownError{"CONNECTION_RESET", -101, 0},
    KnownError{"CONNECTION_REFUSED", -102, 0},
    KnownError{"CONNECTION_ABORTED", -103, 0},
    KnownError{"CONNECTION_FAILED", -104, 0},
    KnownError{"NAME_NOT_RESOLVED", -105, 0},
    KnownError{"INTERNET_DISCONNECTED", -106, 0},
    KnownError{"SSL_PROTOCOL_ERROR", -107, 0},
    KnownError{"ADDRESS_INVALID", -108, 0},
    KnownError{"ADDRESS_UNREACHABLE", -109, 0},
    KnownError{"CONNECTION_TIMED_OUT", -118, 0},
    KnownError{"NAME_RESOLUTION_FAILED", -137, 0},
    KnownError{"CERT_COMMON_NAME_INVALID", -200, 1u << 0},
    KnownError{"CERT_DATE_INVALID", -201, 1u << 1},
    KnownError{"CERT_AUTHORITY_INVALID", -202, 1u << 2},
    KnownError{"CERT_CONTAINS_ERRORS", -203, 1u << 7},
    KnownError{"CERT_NO_REVOCATION_MECHANISM", -204, 1u << 4},
    KnownError{"CERT_UNABLE_TO_CHECK_REVOCATION", -205, 1u << 5},
    KnownError{"CERT_REVOKED", -206, 1u << 6},
    KnownError{"CERT_INVALID", -207, 1u << 7},
    KnownError{"CERT_WEAK_SIGNATURE_ALGORITHM", -208, 1u << 8},
    KnownError{"CERT_NON_UNIQUE_NAME", -210, 1u << 10},
    KnownError{"CERT_WEAK_KEY", -211, 1u << 11},
    KnownError{"CERT_NAME_CONSTRAINT_VIOLATION", -212, 1u << 14},
    KnownError{"CERT_VALIDITY_TOO_LONG", -213, 1u << 15},
    KnownError{"CERTIFICATE_TRANSPARENCY_REQUIRED", -214, 1u << 20},
    KnownError{"CERT_SYMANTEC_LEGACY", -215, 1u << 7},
    KnownError{"CERT_KNOWN_INTERCEPTION_BLOCKED", -217, 1u << 7},
    KnownError{"INVALID_URL", -300, 0},
    KnownError{"DISALLOWED_URL_SCHEME", -301, 0},
    KnownError{"UNKNOWN_URL_SCHEME", -302, 0},
    KnownError{"TOO_MANY_REDIRECTS", -310, 0},
    KnownError{"UNSAFE_REDIRECT", -311, 0},
    KnownError{"UNSAFE_PORT", -312, 0},
    KnownError{"INVALID_RESPONSE", -320, 0},
    KnownError{"EMPTY_RESPONSE", -324, 0},
    KnownError{"INSECURE_RESPONSE", -501, 0},
};

// The result points into the constant table and stays valid for the life of the process; it is
// null for a code without a row.
const KnownError* Find(cef_errorcode_t code) {
  const auto found = std::find_if(kKnownErrors.begin(), kKnownErrors.end(),
                                  [code](const KnownError& known) { return known.code == code; });
  return found == kKnownErrors.end() ? nullptr : &*found;
}

}  // namespace

cef_errorcode_t NetError::CodeOf(const std::string& errorText) {
  if (errorText.empty()) {
    return 0;
  }
  std::string_view name(errorText);
  // The prefix is required: "net::ERR_TIMED_OUT" loses its 9 characters, matches "TIMED_OUT" and
  // gives -7, while a bare "TIMED_OUT" gives -2.
  if (!name.starts_with(kPrefix)) {
    return kFailed;
  }
  name.remove_prefix(kPrefix.size());
  const auto found = std::find_if(kKnownErrors.begin(), kKnownErrors.end(),
                                  [name](const KnownError& known) { return known.name == name; });
  return found == kKnownErrors.end() ? kFailed : found->code;
}

cef_cert_status_t NetError::CertStatusOf(cef_errorcode_t code) {
  const KnownError* known = Find(code);
  // A code without a row gives 0 even inside the certificate range: -209 passes IsCertificateError
  // but has no status bit here.
  return known ? known->certStatus : 0;
}

}  // namespace browser::requests
