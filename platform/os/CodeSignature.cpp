#include "CodeSignature.h"

#include <openssl/bio.h>
#include <openssl/cms.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <climits>
#include <memory>

#include "ElfImage.h"
#include "SignedImage.h"

namespace os {

namespace {

template <auto Free>
struct Deleter {
  template <typename T>
  void operator()(T* object) const { Free(object); }
};
using BioPtr = std::unique_ptr<BIO, Deleter<BIO_free>>;
using CmsPtr = std::unique_ptr<CMS_ContentInfo, Deleter<CMS_ContentInfo_free>>;
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509_free>>;

struct SignerStackDeleter {
  void operator()(STACK_OF(X509) * signers) const { sk_X509_free(signers); }
};

// `what` followed by OpenSSL's reason for the last failure on this thread.
std::string Failure(const std::string& what) {
  const unsigned long code = ERR_get_error();
  ERR_clear_error();
  const char* reason = code != 0 ? ERR_reason_error_string(code) : nullptr;
  return reason != nullptr ? what + " (" + reason + ")" : what;
}

BioPtr ReadOnlyBuffer(std::string_view bytes) {
  return BioPtr(bytes.size() <= INT_MAX ? BIO_new_mem_buf(bytes.data(), static_cast<int>(bytes.size())) : nullptr);
}

// The content to verify behind a pass-through filter: CMS_verify copies a bare
// memory BIO and loses the copy when the signature's structure is unusable.
using BioChainPtr = std::unique_ptr<BIO, Deleter<BIO_free_all>>;
BioChainPtr ContentReader(std::string_view bytes) {
  BioPtr buffer = ReadOnlyBuffer(bytes);
  BioChainPtr filter(BIO_new(BIO_f_null()));
  if (!buffer || !filter) {
    return nullptr;
  }
  BIO_push(filter.get(), buffer.release());
  return filter;
}

BioPtr OpenFile(const std::filesystem::path& path) { return BioPtr(BIO_new_file(path.c_str(), "rb")); }

std::string NameEntry(X509_NAME* name, int nid) {
  const int index = X509_NAME_get_index_by_NID(name, nid, -1);
  ASN1_STRING* value = index >= 0 ? X509_NAME_ENTRY_get_data(X509_NAME_get_entry(name, index)) : nullptr;
  unsigned char* utf8 = nullptr;
  const int length = value != nullptr ? ASN1_STRING_to_UTF8(&utf8, value) : -1;
  std::string text = length >= 0 ? std::string(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length)) : "";
  OPENSSL_free(utf8);
  return text;
}

// Checks the signature of `signed` over its image with `store` (nullptr: the
// signer's certificate is not checked) and names its single signer.
std::optional<Publisher> VerifyParts(const SignedImage& parts, X509_STORE* store, std::string& error) {
  BioPtr signatureBytes = ReadOnlyBuffer(parts.signature);
  BioChainPtr content = ContentReader(parts.image);
  CmsPtr cms(signatureBytes ? d2i_CMS_bio(signatureBytes.get(), nullptr) : nullptr);
  if (!cms || !content || CMS_is_detached(cms.get()) != 1 || sk_CMS_SignerInfo_num(CMS_get0_SignerInfos(cms.get())) != 1) {
    error = Failure("the signature is not a detached signature by one signer");
    return std::nullopt;
  }
  const unsigned int flags = CMS_BINARY | (store == nullptr ? CMS_NO_SIGNER_CERT_VERIFY : 0u);
  if (CMS_verify(cms.get(), nullptr, store, content.get(), nullptr, flags) != 1) {
    error = Failure("the signature does not verify");
    return std::nullopt;
  }
  std::unique_ptr<STACK_OF(X509), SignerStackDeleter> signers(CMS_get0_signers(cms.get()));
  if (!signers || sk_X509_num(signers.get()) != 1) {
    error = Failure("the signer's certificate is missing");
    return std::nullopt;
  }
  X509_NAME* subject = X509_get_subject_name(sk_X509_value(signers.get(), 0));
  return Publisher{NameEntry(subject, NID_organizationName), NameEntry(subject, NID_commonName)};
}

}  // namespace

std::optional<std::string> SignImage(std::string_view image, const std::filesystem::path& keyPem,
                                     const std::filesystem::path& certificatePem, std::string& error) {
  ERR_clear_error();
  BioPtr keyFile = OpenFile(keyPem);
  BioPtr certificateFile = OpenFile(certificatePem);
  KeyPtr key(keyFile ? PEM_read_bio_PrivateKey(keyFile.get(), nullptr, nullptr, nullptr) : nullptr);
  X509Ptr certificate(certificateFile ? PEM_read_bio_X509(certificateFile.get(), nullptr, nullptr, nullptr) : nullptr);
  if (!key || !certificate) {
    error = Failure("cannot read the key or the certificate");
    return std::nullopt;
  }
  BioPtr content = ReadOnlyBuffer(image);
  CmsPtr cms(content ? CMS_sign(certificate.get(), key.get(), nullptr, content.get(), CMS_DETACHED | CMS_BINARY) : nullptr);
  BioPtr output(BIO_new(BIO_s_mem()));
  if (!cms || !output || i2d_CMS_bio(output.get(), cms.get()) != 1) {
    error = Failure("cannot sign");
    return std::nullopt;
  }
  char* data = nullptr;
  const long length = BIO_get_mem_data(output.get(), &data);
  return std::string(data, static_cast<std::size_t>(length));
}

std::optional<Publisher> VerifySignedImage(std::string_view file, const std::filesystem::path& trustPem,
                                           std::string& error) {
  ERR_clear_error();
  const std::optional<SignedImage> parts = SplitSignedImage(file, error);
  if (!parts || !IsCompleteElfExecutable(parts->image, error)) {
    return std::nullopt;
  }
  StorePtr store(X509_STORE_new());
  if (!store || X509_STORE_load_file(store.get(), trustPem.c_str()) != 1) {
    error = Failure("cannot read the trusted publisher certificates " + trustPem.string());
    return std::nullopt;
  }
  return VerifyParts(*parts, store.get(), error);
}

std::optional<Publisher> ReadImagePublisher(std::string_view file, std::string& error) {
  ERR_clear_error();
  error.clear();
  if (!HasSignatureTrailer(file)) {
    return std::nullopt;
  }
  const std::optional<SignedImage> parts = SplitSignedImage(file, error);
  return parts ? VerifyParts(*parts, nullptr, error) : std::nullopt;
}

}  // namespace os
