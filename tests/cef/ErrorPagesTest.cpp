#include "ErrorPages.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Base64.h"

namespace cef {
namespace {

class Principal : public browser::CefX509CertPrincipal {
 public:
  explicit Principal(std::string name) : name_(std::move(name)) {}
  browser::CefString GetDisplayName() const override { return name_; }

 private:
  std::string name_;
};

class Certificate : public browser::CefX509Certificate {
 public:
  browser::CefRefPtr<browser::CefX509CertPrincipal> GetSubject() const override { return subject; }
  browser::CefRefPtr<browser::CefX509CertPrincipal> GetIssuer() const override { return issuer; }
  std::string GetSerialNumber() const override { return serial; }
  std::time_t GetValidStart() const override { return start; }
  std::time_t GetValidExpiry() const override { return expiry; }
  std::string GetDEREncoded() const override { return "der0"; }
  std::string GetPEMEncoded() const override { return "pem0"; }
  IssuerChainBinaryList GetDEREncodedIssuerChain() const override { return {"der1"}; }
  IssuerChainBinaryList GetPEMEncodedIssuerChain() const override { return {""}; }

  browser::CefRefPtr<browser::CefX509CertPrincipal> subject;
  browser::CefRefPtr<browser::CefX509CertPrincipal> issuer;
  std::string serial;
  std::time_t start = 0;
  std::time_t expiry = 0;
};

class SslInfo : public browser::CefSSLInfo {
 public:
  browser::cef_cert_status_t GetCertStatus() const override { return status; }
  browser::CefRefPtr<browser::CefX509Certificate> GetX509Certificate() const override { return certificate; }
  browser::cef_cert_status_t status = 0;
  browser::CefRefPtr<browser::CefX509Certificate> certificate;
};

std::string PercentDecode(const std::string& text) {
  std::string decoded;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size()) {
      decoded += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      decoded += text[i];
    }
  }
  return decoded;
}

TEST(ErrorPagesTest, ErrorCodesAreNamedOrUnknown) {
  const struct {
    int code;
    const char* name;
  } cases[] = {{0, "ERR_NONE"},
               {-2, "ERR_FAILED"},
               {-105, "ERR_NAME_NOT_RESOLVED"},
               {-200, "ERR_CERT_COMMON_NAME_INVALID"},
               {-213, "ERR_CERT_END"},
               {-501, "ERR_INSECURE_RESPONSE"},
               {-1, "UNKNOWN"},
               {-208, "UNKNOWN"},
               {1, "UNKNOWN"}};
  for (const auto& c : cases) {
    EXPECT_STREQ(ErrorCodeName(c.code), c.name) << c.code;
  }
}

TEST(ErrorPagesTest, TimesAreEnglishDatesInUtcOrUnspecified) {
  EXPECT_EQ(TimeText(0), "Unspecified");
  EXPECT_EQ(TimeText(1136214245), "January 2, 2006 15:04:05");
  EXPECT_EQ(TimeText(1767225599), "December 31, 2025 23:59:59");
}

TEST(ErrorPagesTest, StatusNamesTheKnownBitsInOrder) {
  EXPECT_EQ(CertStatusText(0), "&nbsp;");
  EXPECT_EQ(CertStatusText(0x200), "&nbsp;");  // no name for this bit
  EXPECT_EQ(CertStatusText(0x4 | 0x1 | 0x200 | 0x100000),
            "CERT_STATUS_COMMON_NAME_INVALID<br/>CERT_STATUS_AUTHORITY_INVALID<br/>"
            "CERT_STATUS_CT_COMPLIANCE_FAILED<br/>");
}

TEST(ErrorPagesTest, CertificateTableShowsNamesValidityStatusAndTheChain) {
  auto certificate = std::make_shared<Certificate>();
  certificate->subject = std::make_shared<Principal>("evil<script>");
  certificate->serial = std::string("\x01\x02\x03", 3);
  certificate->start = 1136214245;
  SslInfo info;
  info.status = 0x4;
  info.certificate = certificate;
  EXPECT_EQ(CertificateInfoText(info),
            "X.509 Certificate Information:<table border=1><tr><th>Field</th><th>Value</th></tr>"
            "<tr><td>Subject</td><td>evil&lt;script&gt;</td></tr>"
            "<tr><td>Issuer</td><td>&nbsp;</td></tr>"
            "<tr><td>Serial #*</td><td>AQID</td></tr>"
            "<tr><td>Valid Start</td><td>January 2, 2006 15:04:05</td></tr>"
            "<tr><td>Valid Expiry</td><td>Unspecified</td></tr>"
            "<tr><td>Status</td><td>CERT_STATUS_AUTHORITY_INVALID<br/></td></tr>"
            "<tr><td>DER Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">ZGVyMA==</td></tr>"
            "<tr><td>PEM Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">cGVtMA==</td></tr>"
            "<tr><td>DER Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">ZGVyMQ==</td></tr>"
            "<tr><td>PEM Encoded*</td><td style=\"max-width:800px;overflow:scroll;\">&nbsp;</td></tr>"
            "</table> * Displayed value is base64 encoded.");
}

TEST(ErrorPagesTest, WithoutACertificateEveryFieldIsEmpty) {
  SslInfo info;
  const std::string text = CertificateInfoText(info);
  EXPECT_NE(text.find("<tr><td>Subject</td><td>&nbsp;</td></tr><tr><td>Issuer</td><td>&nbsp;</td></tr>"
                      "<tr><td>Serial #*</td><td>&nbsp;</td></tr><tr><td>Valid Start</td><td>Unspecified"),
            std::string::npos);
  EXPECT_EQ(text.find("DER Encoded"), std::string::npos);
}

TEST(ErrorPagesTest, ErrorPageNamesTheAddressAndTheErrorAndTravelsAsData) {
  EXPECT_EQ(ErrorPageHtml("https://a.test/x?y=1&z", -202, ""),
            "<html><head><title>Page failed to load</title></head><body bgcolor=\"white\"><h3>Page failed to "
            "load.</h3>URL: <a href=\"https://a.test/x?y=1&amp;z\">https://a.test/x?y=1&amp;z</a><br/>Error: "
            "ERR_CERT_AUTHORITY_INVALID (-202)</body></html>");
  EXPECT_NE(ErrorPageHtml("http://b.test/", -1, "<table/>").find("Error: UNKNOWN (-1)<br/><table/></body>"),
            std::string::npos);

  const std::string html = ErrorPageHtml("http://b.test/ünï", -7, "");
  const std::string address = HtmlDataAddress(html);
  const std::string prefix = "data:text/html;base64,";
  ASSERT_EQ(address.rfind(prefix, 0), 0u);
  const std::string payload = address.substr(prefix.size());
  EXPECT_EQ(payload.find_first_of("+/="), std::string::npos);
  EXPECT_EQ(codec::Base64::Decode(PercentDecode(payload)).value_or(""), html);
}

}  // namespace
}  // namespace cef
