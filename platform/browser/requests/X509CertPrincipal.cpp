#include "requests/X509CertPrincipal.h"

#include <openssl/objects.h>

#include <array>

namespace browser::requests {

namespace {

CefString EntryText(const X509_NAME* name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  if (index < 0) {
    return {};
  }
  const ASN1_STRING* data = X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index));
  unsigned char* utf8 = nullptr;
  const int length = ASN1_STRING_to_UTF8(&utf8, data);
  if (length < 0) {
    return {};
  }
  CefString text(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
  OPENSSL_free(utf8);
  return text;
}

}  // namespace

CefRefPtr<CefX509CertPrincipal> X509CertPrincipal::FromName(const X509_NAME* name) {
  if (name == nullptr) {
    return nullptr;
  }
  for (const int nid : std::array{NID_commonName, NID_organizationName, NID_organizationalUnitName}) {
    CefString text = EntryText(name, nid);
    if (!text.empty()) {
      return std::make_shared<X509CertPrincipal>(std::move(text));
    }
  }
  return std::make_shared<X509CertPrincipal>(CefString());
}

}  // namespace browser::requests
