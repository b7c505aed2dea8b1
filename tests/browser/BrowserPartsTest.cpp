#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "Base64.h"
#include "requests/CertificateProbe.h"
#include "requests/EngineTrustStore.h"
#include "page/InputEvents.h"
#include "requests/NetError.h"
#include "page/PageScript.h"
#include "page/PaintFrame.h"
#include "requests/SchemeRegistry.h"
#include "ReadFile.h"
#include "TempDir.h"
#include "TestCertificate.h"

namespace browser {
namespace {

using testing_support::ReadFile;

class NoFactory : public CefSchemeHandlerFactory {
 public:
  CefRefPtr<CefResourceHandler> Create(CefRefPtr<CefBrowser>, CefRefPtr<CefFrame>, const CefString&,
                                       CefRefPtr<CefRequest>) override {
    return nullptr;
  }
};

TEST(EngineTrustStoreTest, HoldsEveryAuthorityOfTheFileOrNothing) {
  const testing_support::TempDir folder;
  const auto first = testing_support::TestCertificate::MakeAuthority("First CA");
  const auto second = testing_support::TestCertificate::MakeAuthority("Second CA");
  first.WriteCertificatePem(folder / "first.pem");
  second.WriteCertificatePem(folder / "second.pem");
  std::ofstream(folder / "both.pem") << ReadFile(folder / "first.pem") << "junk between\n"
                                     << ReadFile(folder / "second.pem");
  const std::filesystem::path home = folder / "home";
  const std::string database = "sql:" + (home / ".pki" / "nssdb").string();

  std::string error;
  ASSERT_TRUE(requests::EngineTrustStore::Build(folder / "both.pem", home, error)) << error;
  for (const char* name : {"emberwatch-authority-1", "emberwatch-authority-2"}) {
    EXPECT_EQ(std::system(("certutil -L -d " + database + " -n " + name + " >/dev/null 2>&1").c_str()), 0) << name;
  }

  std::ofstream(folder / "none.pem") << "no certificate here\n";
  EXPECT_FALSE(requests::EngineTrustStore::Build(folder / "none.pem", home, error));
  EXPECT_NE(error.find("no certificate"), std::string::npos) << error;
  EXPECT_FALSE(requests::EngineTrustStore::Build(folder / "missing.pem", home, error));
}

TEST(SchemeRegistryTest, OurSchemesTravelAsReservedHttpAddresses) {
  requests::SchemeRegistry registry;
  registry.Register("live", "tests", std::make_shared<NoFactory>());
  struct Case {
    std::string program;
    std::string engine;
  };
  for (const Case& each : {Case{"live://tests/handler.html", "http://tests.live.invalid/handler.html"},
                           Case{"live://tests/a?b=c#d", "http://tests.live.invalid/a?b=c#d"},
                           Case{"live://tests", "http://tests.live.invalid/"}}) {
    EXPECT_EQ(registry.ToEngineAddress(each.program), each.engine);
    EXPECT_EQ(registry.ToProgramAddress(each.engine), each.program.ends_with("tests") ? each.program + "/" : each.program);
    EXPECT_TRUE(registry.FactoryFor(each.engine));
  }
  for (const std::string& other : std::vector<std::string>{"live://testsx/a", "http://tests.live.invalid.example/", "https://example.com/",
                                  "live://other/a"}) {
    EXPECT_EQ(registry.ToEngineAddress(other), other);
    EXPECT_EQ(registry.ToProgramAddress(other), other);
    EXPECT_FALSE(registry.FactoryFor(other));
  }
  registry.Clear();
  EXPECT_EQ(registry.ToEngineAddress("live://tests/a"), "live://tests/a");
}

TEST(NetErrorTest, NamesBecomeCodesAndCertificateStatus) {
  EXPECT_EQ(requests::NetError::CodeOf(""), 0);
  EXPECT_EQ(requests::NetError::CodeOf("net::ERR_ABORTED"), -3);
  EXPECT_EQ(requests::NetError::CodeOf("net::ERR_NAME_NOT_RESOLVED"), -105);
  EXPECT_EQ(requests::NetError::CodeOf("net::ERR_SOMETHING_NEW"), -2);
  EXPECT_EQ(requests::NetError::CodeOf("garbage"), -2);
  EXPECT_EQ(requests::NetError::CodeOf("net::ERR_CERT_COMMON_NAME_INVALID"), -200);
  EXPECT_EQ(requests::NetError::CertStatusOf(-200), 0x1u);
  EXPECT_EQ(requests::NetError::CertStatusOf(-201), 0x2u);
  EXPECT_EQ(requests::NetError::CertStatusOf(-202), 0x4u);
  EXPECT_EQ(requests::NetError::CertStatusOf(-206), 0x40u);
  EXPECT_EQ(requests::NetError::CertStatusOf(-207), 0x80u);
  EXPECT_TRUE(requests::NetError::IsCertificateError(-202));
  EXPECT_FALSE(requests::NetError::IsCertificateError(-105));
}

TEST(InputEventsTest, KeysGetTheNamesPagesExpect) {
  struct Case {
    int virtualKey;
    std::uint32_t flags;
    std::string key;
    std::string code;
    int location;
  };
  for (const Case& each : {
           Case{'A', 0, "a", "KeyA", 0},
           Case{'A', EVENTFLAG_SHIFT_DOWN, "A", "KeyA", 0},
           Case{'1', EVENTFLAG_SHIFT_DOWN, "!", "Digit1", 0},
           Case{0x67, EVENTFLAG_IS_KEY_PAD, "7", "Numpad7", 3},
           Case{0x0D, 0, "Enter", "Enter", 0},
           Case{0x0D, EVENTFLAG_IS_KEY_PAD, "Enter", "NumpadEnter", 3},
           Case{0x11, EVENTFLAG_IS_LEFT, "Control", "ControlLeft", 1},
           Case{0x12, EVENTFLAG_IS_RIGHT, "Alt", "AltRight", 2},
           Case{0x25, 0, "ArrowLeft", "ArrowLeft", 0},
           Case{0x71, 0, "F2", "F2", 0},
           Case{0xBE, 0, ".", "Period", 0},
       }) {
    CefKeyEvent event;
    event.windows_key_code = each.virtualKey;
    event.modifiers = each.flags;
    const Json::Value params = page::InputEvents::Key(event);
    EXPECT_EQ(params["key"].asString(), each.key) << each.virtualKey;
    EXPECT_EQ(params["code"].asString(), each.code) << each.virtualKey;
    EXPECT_EQ(params["location"].asInt(), each.location) << each.virtualKey;
    EXPECT_EQ(params["type"].asString(), "rawKeyDown");
  }
}

TEST(InputEventsTest, ModifiersAndWheel) {
  EXPECT_EQ(page::InputEvents::Modifiers(EVENTFLAG_ALT_DOWN | EVENTFLAG_CONTROL_DOWN | EVENTFLAG_COMMAND_DOWN |
                                   EVENTFLAG_SHIFT_DOWN),
            15);
  const Json::Value wheel = page::InputEvents::MouseWheel(CefMouseEvent{5, 6, EVENTFLAG_CONTROL_DOWN}, 120, -240);
  EXPECT_EQ(wheel["deltaX"].asInt(), -120);
  EXPECT_EQ(wheel["deltaY"].asInt(), 240);
  EXPECT_EQ(wheel["modifiers"].asInt(), 2);
}

TEST(CertificateProbeTest, SplitsHttpsAddresses) {
  std::string host;
  int port = 0;
  EXPECT_TRUE(requests::CertificateProbe::SplitAddress("https://example.com/a", host, port));
  EXPECT_EQ(host + ":" + std::to_string(port), "example.com:443");
  EXPECT_TRUE(requests::CertificateProbe::SplitAddress("https://user@127.0.0.1:8443?x", host, port));
  EXPECT_EQ(host + ":" + std::to_string(port), "127.0.0.1:8443");
  EXPECT_TRUE(requests::CertificateProbe::SplitAddress("https://[::1]:9/", host, port));
  EXPECT_EQ(host + ":" + std::to_string(port), "::1:9");
  EXPECT_FALSE(requests::CertificateProbe::SplitAddress("http://example.com/", host, port));
  EXPECT_FALSE(requests::CertificateProbe::SplitAddress("https://example.com:99999/", host, port));
  EXPECT_FALSE(requests::CertificateProbe::SplitAddress("https://example.com:12x/", host, port));
}

TEST(PaintFrameTest, RefusesWhatIsNoPicture) {
  EXPECT_TRUE(page::PaintFrame::FromBase64Png("", 10, 10).IsEmpty());
  EXPECT_TRUE(page::PaintFrame::FromBase64Png("not base64!", 10, 10).IsEmpty());
  EXPECT_TRUE(page::PaintFrame::FromBase64Png(codec::Base64::Encode("\x89PNG\r\n\x1a\n garbage that is long enough"), 10, 10).IsEmpty());
  // A header that claims a picture far too large for any view.
  std::string huge("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\x7f\xff\xff\xff\x7f\xff\xff\xff", 24);
  EXPECT_TRUE(page::PaintFrame::FromBase64Png(codec::Base64::Encode(huge), 10, 10).IsEmpty());
}

TEST(PageScriptTest, TextsAreQuotedForScripts) {
  EXPECT_EQ(page::PageScript::Quote("a\"b\\c\n</script>"), "\"a\\\"b\\\\c\\n</script>\"");
  EXPECT_EQ(page::PageScript::Answer("ans", 3, false, 5, "x'y"),
            "(() => { const answer = globalThis[\"ans\"]; if (typeof answer === 'function') answer(3, false, 5, "
            "\"x'y\"); })()");
}

}  // namespace
}  // namespace browser
