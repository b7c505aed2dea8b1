#include "CertificateAuthority.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <system_error>
#include <utility>

#include "EmbeddedServices.h"

namespace services {
namespace {

using namespace std::chrono_literals;

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
struct BignumDeleter {
  void operator()(BIGNUM* number) const { BN_free(number); }
};
using BioPtr = std::unique_ptr<BIO, BioDeleter>;

constexpr const char* kLocalCaName = "Emberwatch local services CA";
constexpr std::chrono::seconds kLocalCaLifetime = 24h * 3650;
constexpr std::chrono::seconds kServerLifetime = 24h * 825;
constexpr const char* kLocalPublisherOrganisation = "Emberwatch local services";
constexpr const char* kLocalPublisherName = "Emberwatch local update publisher";
constexpr std::chrono::seconds kPublisherLifetime = 24h * 3650;
constexpr std::chrono::seconds kBackdating = 1h;
constexpr std::chrono::seconds kRenewalMargin = 24h;
// A PEM certificate or key of ours is under 2 KiB; anything far larger is not one.
constexpr std::streamsize kMaxPemBytes = 64 * 1024;
constexpr mode_t kCertificateMode = 0644;
constexpr mode_t kKeyMode = 0600;

// "<what> failed: <OpenSSL's reason>", emptying OpenSSL's error queue.
std::string OpenSslFailure(const std::string& what) {
  const unsigned long code = ERR_peek_last_error();
  ERR_clear_error();
  return what + " failed: " + (code != 0 ? ERR_reason_error_string(code) : "unknown OpenSSL error");
}

bool SetRandomSerial(X509* certificate) {
  const std::unique_ptr<BIGNUM, BignumDeleter> serial(BN_new());
  return serial && BN_rand(serial.get(), 64, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
         BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(certificate)) != nullptr;
}

// A certificate for `key` named `commonName`, not yet signed; the issuer name
// and the extensions are the caller's.
X509Ptr MakeUnsigned(const std::string& commonName, EVP_PKEY* key, std::chrono::seconds lifetime) {
  X509Ptr certificate(X509_new());
  X509* raw = certificate.get();
  const bool built =
      raw != nullptr && X509_set_version(raw, X509_VERSION_3) == 1 && SetRandomSerial(raw) &&
      X509_gmtime_adj(X509_getm_notBefore(raw), -static_cast<long>(kBackdating.count())) != nullptr &&
      X509_gmtime_adj(X509_getm_notAfter(raw), static_cast<long>(lifetime.count())) != nullptr &&
      X509_set_pubkey(raw, key) == 1 &&
      X509_NAME_add_entry_by_txt(X509_get_subject_name(raw), "CN", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0) == 1;
  return built ? std::move(certificate) : nullptr;
}

bool AddExtension(X509* certificate, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX context;
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_nconf_nid(nullptr, &context, nid, value.c_str());
  const bool added = extension != nullptr && X509_add_ext(certificate, extension, -1) == 1;
  X509_EXTENSION_free(extension);
  return added;
}

bool AddExtensions(X509* certificate, X509* issuer, const std::vector<std::pair<int, std::string>>& extensions) {
  for (const auto& [nid, value] : extensions) {
    if (!AddExtension(certificate, issuer, nid, value)) {
      return false;
    }
  }
  return true;
}

bool IsNumericAddress(const std::string& name) {
  unsigned char address[sizeof(in6_addr)];
  return inet_pton(AF_INET, name.c_str(), address) == 1 || inet_pton(AF_INET6, name.c_str(), address) == 1;
}

std::string SubjectAltNames(const std::vector<std::string>& names) {
  std::string entries;
  for (const std::string& name : names) {
    entries += (entries.empty() ? "" : ",") + std::string(IsNumericAddress(name) ? "IP:" : "DNS:") + name;
  }
  return entries;
}

bool IsValidForAnotherDay(const X509* certificate) {
  time_t renewal = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now() + kRenewalMargin);
  return X509_cmp_current_time(X509_get0_notBefore(certificate)) < 0 &&
         X509_cmp_time(X509_get0_notAfter(certificate), &renewal) > 0;
}

std::optional<std::string> PemText(const std::function<int(BIO*)>& write) {
  const BioPtr memory(BIO_new(BIO_s_mem()));
  char* data = nullptr;
  if (!memory || write(memory.get()) != 1) {
    return std::nullopt;
  }
  const long size = BIO_get_mem_data(memory.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

bool WriteAll(int descriptor, const std::string& text) {
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t result = write(descriptor, text.data() + written, text.size() - written);
    if (result < 0 && errno != EINTR) {
      return false;
    }
    written += result > 0 ? static_cast<std::size_t>(result) : 0;
  }
  return true;
}

// Made with its final mode, so a key is never readable by others.
bool WriteNewFile(const std::filesystem::path& path, const std::string& text, mode_t mode) {
  const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (descriptor < 0) {
    return false;
  }
  const bool written = fchmod(descriptor, mode) == 0 && WriteAll(descriptor, text) && fsync(descriptor) == 0;
  const int writeErrno = errno;
  if (close(descriptor) != 0) {
    return false;
  }
  errno = writeErrno;
  return written;
}

bool ReplaceFile(const std::filesystem::path& path, const std::string& text, mode_t mode, std::string& error) {
  const std::filesystem::path fresh = path.string() + ".new";
  unlink(fresh.c_str());  // left behind by an interrupted start
  if (WriteNewFile(fresh, text, mode) && rename(fresh.c_str(), path.c_str()) == 0) {
    return true;
  }
  error = "cannot write " + path.string() + ": " + std::error_code(errno, std::generic_category()).message();
  unlink(fresh.c_str());
  return false;
}

bool WritePem(const std::filesystem::path& path, const std::optional<std::string>& pem, mode_t mode,
              std::string& error) {
  if (!pem) {
    error = OpenSslFailure("encoding " + path.filename().string());
    return false;
  }
  return ReplaceFile(path, *pem, mode, error);
}

// The PEM text of a file of ours, or a null BIO when the file is missing or too large.
BioPtr ReadPem(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::string text(static_cast<std::size_t>(kMaxPemBytes) + 1, '\0');
  file.read(text.data(), kMaxPemBytes + 1);
  const std::streamsize size = file.gcount();
  BioPtr memory(size > 0 && size <= kMaxPemBytes ? BIO_new(BIO_s_mem()) : nullptr);
  if (memory && BIO_write(memory.get(), text.data(), static_cast<int>(size)) != size) {
    memory.reset();
  }
  return memory;
}

// A certificate and its key read back, when both parse and belong together.
std::optional<Credential> ReadCredential(const std::filesystem::path& certificateFile,
                                         const std::filesystem::path& keyFile) {
  const BioPtr certificateText = ReadPem(certificateFile);
  const BioPtr keyText = ReadPem(keyFile);
  if (!certificateText || !keyText) {
    return std::nullopt;
  }
  Credential credential{X509Ptr(PEM_read_bio_X509(certificateText.get(), nullptr, nullptr, nullptr)),
                        KeyPtr(PEM_read_bio_PrivateKey(keyText.get(), nullptr, nullptr, nullptr))};
  if (!credential.certificate || !credential.key ||
      X509_check_private_key(credential.certificate.get(), credential.key.get()) != 1) {
    return std::nullopt;
  }
  return credential;
}

std::filesystem::path CaKeyFile(const std::filesystem::path& folder) { return folder / "ca-key.pem"; }

bool IsReusable(const TlsFiles& files, const std::filesystem::path& caKeyFile) {
  std::optional<Credential> ca = ReadCredential(files.caCertificate, caKeyFile);
  const std::optional<Credential> server = ReadCredential(files.serverCertificate, files.serverKey);
  const bool reusable = ca && server && IsValidForAnotherDay(ca->certificate.get()) &&
                        IsValidForAnotherDay(server->certificate.get()) &&
                        CertificateAuthority(std::move(*ca)).HasIssued(server->certificate.get());
  ERR_clear_error();
  return reusable;
}

bool MakeLocalCa(const TlsFiles& files, const std::filesystem::path& caKeyFile, std::string& error) {
  const std::optional<CertificateAuthority> authority =
      CertificateAuthority::Create(kLocalCaName, kLocalCaLifetime, error);
  const std::optional<Credential> server =
      authority ? authority->Issue({"localhost", "127.0.0.1", "::1"}, kServerLifetime, error) : std::nullopt;
  return server && WritePemFile(caKeyFile, authority->Own().key.get(), error) &&
         WritePemFile(files.caCertificate, authority->Own().certificate.get(), error) &&
         WritePemFile(files.serverKey, server->key.get(), error) &&
         WritePemFile(files.serverCertificate, server->certificate.get(), error);
}

}  // namespace

CertificateAuthority::CertificateAuthority(Credential credential) : credential_(std::move(credential)) {}

std::optional<CertificateAuthority> CertificateAuthority::Create(const std::string& commonName,
                                                                 std::chrono::seconds lifetime, std::string& error) {
  KeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr certificate = key ? MakeUnsigned(commonName, key.get(), lifetime) : nullptr;
  X509* raw = certificate.get();
  if (!raw || X509_set_issuer_name(raw, X509_get_subject_name(raw)) != 1 ||
      !AddExtensions(raw, raw,
                     {{NID_basic_constraints, "critical,CA:TRUE"},
                      {NID_key_usage, "critical,keyCertSign,cRLSign"},
                      {NID_subject_key_identifier, "hash"}}) ||
      X509_sign(raw, key.get(), EVP_sha256()) <= 0) {
    error = OpenSslFailure("making the certificate authority " + commonName);
    return std::nullopt;
  }
  return CertificateAuthority({std::move(certificate), std::move(key)});
}

std::optional<Credential> CertificateAuthority::Issue(const std::vector<std::string>& names,
                                                      std::chrono::seconds lifetime, std::string& error) const {
  if (names.empty()) {
    error = "a server certificate needs a name";
    return std::nullopt;
  }
  X509* issuer = credential_.certificate.get();
  KeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr certificate = key ? MakeUnsigned(names.front(), key.get(), lifetime) : nullptr;
  X509* raw = certificate.get();
  if (!raw || X509_set_issuer_name(raw, X509_get_subject_name(issuer)) != 1 ||
      !AddExtensions(raw, issuer,
                     {{NID_basic_constraints, "critical,CA:FALSE"},
                      {NID_key_usage, "critical,digitalSignature"},
                      {NID_ext_key_usage, "serverAuth"},
                      {NID_subject_key_identifier, "hash"},
                      {NID_authority_key_identifier, "keyid:always"},
                      {NID_subject_alt_name, SubjectAltNames(names)}}) ||
      X509_sign(raw, credential_.key.get(), EVP_sha256()) <= 0) {
    error = OpenSslFailure("issuing a server certificate");
    return std::nullopt;
  }
  return Credential{std::move(certificate), std::move(key)};
}

bool CertificateAuthority::HasIssued(X509* certificate) const {
  X509* authority = credential_.certificate.get();
  const bool issued = X509_check_issued(authority, certificate) == X509_V_OK &&
                      X509_verify(certificate, X509_get0_pubkey(authority)) == 1;
  ERR_clear_error();
  return issued;
}

bool WritePemFile(const std::filesystem::path& path, X509* certificate, std::string& error) {
  return WritePem(
      path, PemText([certificate](BIO* bio) { return PEM_write_bio_X509(bio, certificate); }), kCertificateMode,
      error);
}

bool WritePemFile(const std::filesystem::path& path, EVP_PKEY* key, std::string& error) {
  return WritePem(path, PemText([key](BIO* bio) {
                    return PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
                  }),
                  kKeyMode, error);
}

std::optional<Credential> MakePublisher(const std::string& organisation, const std::string& commonName,
                                        std::chrono::seconds lifetime, std::string& error) {
  KeyPtr key(EVP_EC_gen("P-256"));
  X509Ptr certificate = key ? MakeUnsigned(commonName, key.get(), lifetime) : nullptr;
  X509* raw = certificate.get();
  if (!raw ||
      X509_NAME_add_entry_by_txt(X509_get_subject_name(raw), "O", MBSTRING_UTF8,
                                 reinterpret_cast<const unsigned char*>(organisation.c_str()), -1, -1, 0) != 1 ||
      X509_set_issuer_name(raw, X509_get_subject_name(raw)) != 1 ||
      !AddExtensions(raw, raw,
                     {{NID_basic_constraints, "critical,CA:FALSE"},
                      {NID_key_usage, "critical,digitalSignature"},
                      {NID_subject_key_identifier, "hash"}}) ||
      X509_sign(raw, key.get(), EVP_sha256()) <= 0) {
    error = OpenSslFailure("making the publisher " + commonName);
    return std::nullopt;
  }
  return Credential{std::move(certificate), std::move(key)};
}

std::optional<PublisherFiles> LoadOrCreateLocalPublisher(const std::filesystem::path& folder, std::string& error) {
  const PublisherFiles files{folder / config::kEmbeddedPublisherFileName, folder / "publisher-key.pem"};
  const std::optional<Credential> kept = ReadCredential(files.certificate, files.key);
  ERR_clear_error();
  if (kept && IsValidForAnotherDay(kept->certificate.get())) {
    return files;
  }
  const std::optional<Credential> made =
      MakePublisher(kLocalPublisherOrganisation, kLocalPublisherName, kPublisherLifetime, error);
  if (made && WritePemFile(files.key, made->key.get(), error) &&
      WritePemFile(files.certificate, made->certificate.get(), error)) {
    return files;
  }
  return std::nullopt;
}

std::optional<TlsFiles> LoadOrCreateLocalCa(const std::filesystem::path& folder, std::string& error) {
  const TlsFiles files{folder / config::kEmbeddedCaFileName, folder / "server.pem", folder / "server-key.pem"};
  if (IsReusable(files, CaKeyFile(folder)) || MakeLocalCa(files, CaKeyFile(folder), error)) {
    return files;
  }
  return std::nullopt;
}

}  // namespace services
