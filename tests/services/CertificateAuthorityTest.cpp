/*
 * Tests the making, reuse and renewal of the local certificate authority, its server certificate
 * and the update publisher's certificate. Tests let the loading functions fill a temporary folder,
 * then read the PEM files back with OpenSSL to check names, terms and permissions. Reuse and
 * renewal are told apart by comparing the folder's contents before and after another load, which
 * is why damage has to be done between two loads. The last test starts a real HTTPS server with
 * the files and reaches it through a client that is given the CA file.
 */
#include "CertificateAuthority.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HttpClient.h"
#include "HttpHost.h"
#include "ReadFile.h"
#include "TempDir.h"

namespace services {
namespace {

using namespace std::chrono_literals;
using testing_support::TempDir;

const std::vector<std::string> kFileNames = {"ca.pem", "ca-key.pem", "server.pem", "server-key.pem"};
// Used when a test issues a server certificate itself, so that the names are right and only the
// lifetime or the issuer is at fault.
const std::vector<std::string> kServerNames = {"localhost", "127.0.0.1", "::1"};

using testing_support::ReadFile;

// Keyed by file name, so comparing two results with == reveals a changed, added or removed file.
std::map<std::string, std::string> ReadFolder(const std::filesystem::path& folder) {
  std::map<std::string, std::string> texts;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    texts[entry.path().filename().string()] = ReadFile(entry.path());
  }
  return texts;
}

// Gives null both when the file cannot be opened and when it holds no PEM certificate, so callers
// check the result. The BIO is freed on return, and the certificate belongs to the returned
// pointer.
X509Ptr ReadCertificate(const std::filesystem::path& path) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
  return X509Ptr(file ? PEM_read_bio_X509(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Works like ReadCertificate. The key has to be unencrypted: without a callback OpenSSL would ask
// for a passphrase at the terminal.
KeyPtr ReadKey(const std::filesystem::path& path) {
  const std::unique_ptr<BIO, decltype(&BIO_free)> file(BIO_new_file(path.c_str(), "r"), BIO_free);
  return KeyPtr(file ? PEM_read_bio_PrivateKey(file.get(), nullptr, nullptr, nullptr) : nullptr);
}

// Rebuilds the authority from the folder's own files, so a test can issue further certificates
// that really come from that CA.
CertificateAuthority ReadAuthority(const std::filesystem::path& folder) {
  return CertificateAuthority({ReadCertificate(folder / "ca.pem"), ReadKey(folder / "ca-key.pem")});
}

// Days from now until the certificate ends, rounded down.
int DaysLeft(X509* certificate) {
  int days = 0;
  int seconds = 0;
  // A null start time means now. A certificate issued for 825 days has slightly less left a moment
  // later and gives 824, so callers allow a difference of one day.
  EXPECT_EQ(ASN1_TIME_diff(&days, &seconds, nullptr, X509_get0_notAfter(certificate)), 1);
  return days;
}

std::string CommonName(X509* certificate) {
  // Zeroed, so a subject without a common name gives an empty string. Names over 255 characters
  // would be cut.
  char name[256] = {};
  X509_NAME_get_text_by_NID(X509_get_subject_name(certificate), NID_commonName, name, sizeof name);
  return name;
}

// Replaces only the server's pair and leaves the CA files alone. A failed ASSERT here leaves this
// function, not the test that called it.
void WriteServerCredential(const std::filesystem::path& folder, const Credential& server) {
  std::string error;
  ASSERT_TRUE(WritePemFile(folder / "server.pem", server.certificate.get(), error)) << error;
  ASSERT_TRUE(WritePemFile(folder / "server-key.pem", server.key.get(), error)) << error;
}

// Records the error text on failure but lets the test continue, so callers that need the files
// must assert on the result.
std::optional<TlsFiles> Load(const std::filesystem::path& folder) {
  std::string error;
  std::optional<TlsFiles> files = LoadOrCreateLocalCa(folder, error);
  EXPECT_TRUE(files.has_value()) << error;
  return files;
}

TEST(CertificateAuthorityTest, FirstStartMakesTheFourFilesWithPrivateKeys) {
  const TempDir folder;

  const std::optional<TlsFiles> files = Load(folder.Path());

  ASSERT_TRUE(files);
  EXPECT_EQ(files->caCertificate, folder / "ca.pem");
  EXPECT_EQ(files->serverCertificate, folder / "server.pem");
  EXPECT_EQ(files->serverKey, folder / "server-key.pem");
  const std::map<std::string, mode_t> expectedModes = {
      {"ca.pem", 0644}, {"ca-key.pem", 0600}, {"server.pem", 0644}, {"server-key.pem", 0600}};
  std::map<std::string, mode_t> modes;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path())) {
    struct stat status {};
    ASSERT_EQ(stat(entry.path().c_str(), &status), 0);
    // The mask drops the file type bits and leaves the permissions.
    modes[entry.path().filename().string()] = status.st_mode & 0777;
  }
  // Comparing whole maps also fails on an extra or a missing file. Both keys must be readable by
  // their owner alone.
  EXPECT_EQ(modes, expectedModes);
}

TEST(CertificateAuthorityTest, CertificatesServeLoopbackForTheirTerms) {
  const TempDir folder;
  ASSERT_TRUE(Load(folder.Path()));
  const X509Ptr ca = ReadCertificate(folder / "ca.pem");
  const X509Ptr server = ReadCertificate(folder / "server.pem");
  ASSERT_TRUE(ca && server);

  EXPECT_EQ(CommonName(ca.get()), "Emberwatch local services CA");
  EXPECT_EQ(X509_check_ca(ca.get()), 1);
  EXPECT_TRUE(X509_get_key_usage(ca.get()) & KU_KEY_CERT_SIGN);
  EXPECT_NEAR(DaysLeft(ca.get()), 3650, 1);
  EXPECT_EQ(X509_check_ca(server.get()), 0);
  EXPECT_TRUE(X509_get_extended_key_usage(server.get()) & XKU_SSL_SERVER);
  EXPECT_NEAR(DaysLeft(server.get()), 825, 1);
  EXPECT_TRUE(ReadAuthority(folder.Path()).HasIssued(server.get()));
  EXPECT_EQ(X509_check_host(server.get(), "localhost", 0, 0, nullptr), 1);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.1", 0), 1);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "::1", 0), 1);
  EXPECT_EQ(X509_check_host(server.get(), "example.com", 0, 0, nullptr), 0);
  EXPECT_EQ(X509_check_ip_asc(server.get(), "127.0.0.2", 0), 0);
}

// Newly made keys would differ in their bytes, so equal contents prove that nothing was generated
// again.
TEST(CertificateAuthorityTest, LaterStartsReuseSoundFiles) {
  const TempDir folder;
  ASSERT_TRUE(Load(folder.Path()));
  const std::map<std::string, std::string> first = ReadFolder(folder.Path());

  ASSERT_TRUE(Load(folder.Path()));

  EXPECT_EQ(ReadFolder(folder.Path()), first);
}

// One bad file must renew the whole set, the CA included. Each case starts from a sound folder,
// spoils it, loads again and expects new contents, then loads once more to see that the new files
// are kept.
TEST(CertificateAuthorityTest, UnsoundFilesAreMadeAnew) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path&)> spoil;
  };
  const auto issueByOwnCa = [](std::chrono::seconds lifetime) {
    // Captures the lifetime by value, because this inner function runs long after the outer one
    // has returned.
    return [lifetime](const std::filesystem::path& folder) {
      std::string error;
      const std::optional<Credential> server = ReadAuthority(folder).Issue(kServerNames, lifetime, error);
      ASSERT_TRUE(server) << error;
      WriteServerCredential(folder, *server);
    };
  };
  const std::vector<Case> cases = {
      {"expired server certificate", issueByOwnCa(-30min)},
      {"server certificate with less than a day left", issueByOwnCa(23h)},
      {"server certificate of a foreign CA",
       [](const std::filesystem::path& folder) {
         std::string error;
         // Has the same name as the folder's own CA but a different key, so comparing issuer names
         // is not enough to notice it; the signature has to be checked.
         const auto foreign = CertificateAuthority::Create("Emberwatch local services CA", 24h * 3650, error);
         ASSERT_TRUE(foreign) << error;
         const std::optional<Credential> server = foreign->Issue(kServerNames, 24h * 825, error);
         ASSERT_TRUE(server) << error;
         WriteServerCredential(folder, *server);
       }},
      {"server key of another certificate",
       [](const std::filesystem::path& folder) {
         // The CA key is a well-formed key, so only matching it against the server certificate
         // reveals the fault.
         std::filesystem::copy_file(folder / "ca-key.pem", folder / "server-key.pem",
                                    std::filesystem::copy_options::overwrite_existing);
       }},
      {"server key missing",
       [](const std::filesystem::path& folder) { std::filesystem::remove(folder / "server-key.pem"); }},
      {"CA certificate garbled",
       [](const std::filesystem::path& folder) { std::ofstream(folder / "ca.pem") << "junk"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TempDir folder;
    ASSERT_TRUE(Load(folder.Path()));
    c.spoil(folder.Path());
    const std::map<std::string, std::string> spoilt = ReadFolder(folder.Path());

    ASSERT_TRUE(Load(folder.Path()));

    const std::map<std::string, std::string> renewed = ReadFolder(folder.Path());
    for (const std::string& name : kFileNames) {
      // A file the case removed has no old text to compare with and is passed over. The others
      // must differ from what the load found.
      EXPECT_TRUE(!spoilt.count(name) || renewed.at(name) != spoilt.at(name)) << name << " was kept";
    }
    ASSERT_TRUE(Load(folder.Path()));
    EXPECT_EQ(ReadFolder(folder.Path()), renewed) << "the new files are sound";
  }
}

TEST(CertificateAuthorityTest, LocalPublisherIsMadeOnceAndKeptWhileSound) {
  const TempDir folder;
  std::string error;
  const std::optional<PublisherFiles> files = LoadOrCreateLocalPublisher(folder.Path(), error);
  ASSERT_TRUE(files) << error;
  EXPECT_EQ(files->certificate, folder / "publisher.pem");
  EXPECT_EQ(files->key, folder / "publisher-key.pem");
  const X509Ptr publisher = ReadCertificate(files->certificate);
  ASSERT_TRUE(publisher);
  EXPECT_EQ(CommonName(publisher.get()), "Emberwatch local update publisher");
  EXPECT_EQ(X509_check_ca(publisher.get()), 0);
  EXPECT_TRUE(X509_get_key_usage(publisher.get()) & KU_DIGITAL_SIGNATURE);
  struct stat status {};
  ASSERT_EQ(stat(files->key.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 0777, 0600u);

  const std::map<std::string, std::string> first = ReadFolder(folder.Path());
  ASSERT_TRUE(LoadOrCreateLocalPublisher(folder.Path(), error)) << error;
  EXPECT_EQ(ReadFolder(folder.Path()), first) << "a sound publisher is kept";

  // The certificate is still sound, but without its key it cannot be used for signing, so a new
  // pair is expected.
  std::filesystem::remove(files->key);
  ASSERT_TRUE(LoadOrCreateLocalPublisher(folder.Path(), error)) << error;
  EXPECT_NE(ReadFolder(folder.Path()).at("publisher.pem"), first.at("publisher.pem")) << "made anew without its key";
}

// The folder's parent exists but the folder does not, and loading must report that instead of
// creating it.
TEST(CertificateAuthorityTest, FolderThatCannotHoldTheFilesIsOneLineOfError) {
  const TempDir folder;
  std::string error;

  EXPECT_FALSE(LoadOrCreateLocalCa(folder / "missing", error));

  EXPECT_NE(error.find("missing"), std::string::npos) << error;
  EXPECT_EQ(error.find('\n'), std::string::npos) << error;
}

TEST(CertificateAuthorityTest, ClientTrustingTheCaReachesTheServerByAddressAndName) {
  const TempDir folder;
  const std::optional<TlsFiles> files = Load(folder.Path());
  ASSERT_TRUE(files);
  HttpHost host(std::make_unique<httplib::SSLServer>(files->serverCertificate.c_str(), files->serverKey.c_str()));
  // False when the certificate or key could not be loaded or do not belong together, which would
  // otherwise show up only as a failed connection.
  ASSERT_TRUE(host.Server().is_valid());
  host.Server().Post("/echo", [](const httplib::Request& request, httplib::Response& response) {
    response.set_content(request.body, "text/plain");
  });
  // Port 0 lets the system pick a free port, which host.Port() reports afterwards.
  ASSERT_TRUE(host.Start("127.0.0.1", 0));

  // The address is checked against the certificate's IP entries and the name against its DNS
  // entries, so both kinds are needed for this to pass.
  for (const char* name : {"127.0.0.1", "localhost"}) {
    SCOPED_TRACE(name);
    net::HttpClient client;
    client.SetCaFile(files->caCertificate.string());

    EXPECT_EQ(client.Post("https://" + std::string(name) + ":" + std::to_string(host.Port()) + "/echo", "ember"),
              "ember")
        << client.GetLastError();
  }
}

}  // namespace
}  // namespace services
