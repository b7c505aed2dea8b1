#include "DownloadedImage.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "CodeSignature.h"
#include "ReadFile.h"
#include "SignedImage.h"
#include "TempDir.h"
#include "TestPublisher.h"

namespace {

namespace fs = std::filesystem;
using testing_support::TempDir;
using testing_support::TestPublisher;

using testing_support::ReadFile;

void WriteFile(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the bytes are on disk before the
  // next reader opens the file. Truncation matters because tests write the same path repeatedly.
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Single quotes keep the shell from splitting or expanding the path; the path itself must not hold
// a single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

class DownloadedImageTest : public ::testing::Test {
 protected:
  // Signs `input` with the signing tool, as a publisher would.
  bool Sign(const TestPublisher& publisher, const fs::path& input, const fs::path& output) {
    const std::string command = std::string(SIGN_TOOL) + " --key " + Quoted(publisher.KeyPem()) + " --cert " +
                                Quoted(publisher.CertificatePem()) + " " + Quoted(input) + " " + Quoted(output) +
                                " 2>/dev/null";
    // Any non-zero status counts as failure, including a tool that could not be started. The
    // tool's own message is discarded by the redirect.
    return std::system(command.c_str()) == 0;
  }

  fs::path SignedStandIn(const TestPublisher& publisher, const std::string& name) {
    const fs::path output = dir_ / name;
    // An ASSERT can't be used in a function that returns a value, so a failed signing is recorded
    // here and the test carries on with the path.
    EXPECT_TRUE(Sign(publisher, STAND_IN, output));
    return output;
  }

  // Writes the trust file holding the given publishers' certificates.
  std::string Trust(std::initializer_list<const TestPublisher*> publishers) {
    // PEM blocks can simply be joined, so several publishers fit in one file. Every call
    // overwrites the same trust.pem, so only the latest list is in force.
    std::string pem;
    for (const TestPublisher* publisher : publishers) {
      pem += ReadFile(publisher->CertificatePem());
    }
    WriteFile(dir_ / "trust.pem", pem);
    return (dir_ / "trust.pem").string();
  }

  bool Verify(const fs::path& update, const fs::path& running, const std::string& trust) {
    // Clearing first ensures that a message found afterwards came from this call and not from an
    // earlier one in the same test.
    error_.clear();
    return update::VerifyDownloadedImage(update, running, trust, error_);
  }

  // Must stay above the publishers: members are built in declaration order, and both take their
  // folder from it.
  TempDir dir_;
  TestPublisher publisher_{dir_.Path(), "ember", "Ember Works", "Emberwatch"};
  TestPublisher stranger_{dir_.Path(), "stranger", "Other Games", "Emberwatch"};
  std::string error_;
};

TEST_F(DownloadedImageTest, SignedBySamePublisherPasses) {
  const fs::path update = SignedStandIn(publisher_, "update");
  const fs::path running = SignedStandIn(publisher_, "running");
  EXPECT_TRUE(Verify(update, running, Trust({&publisher_}))) << error_;
}

TEST_F(DownloadedImageTest, UnsignedRunningProgramLeavesTheDecisionToTheTrustFile) {
  const fs::path update = SignedStandIn(publisher_, "update");
  EXPECT_TRUE(Verify(update, STAND_IN, Trust({&publisher_}))) << error_;
  // Only the trust file differs from the accepted call above, so the refusal must come from it.
  EXPECT_FALSE(Verify(update, STAND_IN, Trust({&stranger_})));
}

TEST_F(DownloadedImageTest, NoTrustFileRefusesEveryUpdate) {
  const fs::path update = SignedStandIn(publisher_, "update");
  EXPECT_FALSE(Verify(update, STAND_IN, ""));
  EXPECT_NE(error_.find("EMBERWATCH_UPDATE_TRUST"), std::string::npos) << error_;
}

TEST_F(DownloadedImageTest, OtherPublisherIsRefusedEvenWhenTrusted) {
  const fs::path update = SignedStandIn(stranger_, "update");
  const fs::path running = SignedStandIn(publisher_, "running");
  // Both publishers are trusted here, so what is left to refuse is the mismatch between the
  // update's signer and the running program's.
  EXPECT_FALSE(Verify(update, running, Trust({&publisher_, &stranger_})));
  EXPECT_NE(error_.find("Other Games"), std::string::npos) << error_;
}

// Every way an update file can be damaged or forged, each refused with a reason.
TEST_F(DownloadedImageTest, DamagedOrForgedFilesAreRefused) {
  const std::string signedFile = ReadFile(SignedStandIn(publisher_, "signed"));
  const std::string image = ReadFile(STAND_IN);
  // The signature is what lies between the image and the trailer: for a 1000-byte image in a
  // 1500-byte file, 1500 - 1000 - 40 = 460 bytes.
  const std::string signature = signedFile.substr(image.size(), signedFile.size() - image.size() - 40);
  std::string flipped = signedFile;
  // XOR with 1 always changes the byte, whatever its value was, and keeps the file's length the
  // same.
  flipped[image.size() / 2] = static_cast<char>(flipped[image.size() / 2] ^ 0x01);
  std::string longTrailer = signedFile;
  longTrailer[longTrailer.size() - 28 - 4] = '\x7f';  // the length's high byte
  const std::string script = "#!/bin/sh\necho hello\n";
  WriteFile(dir_ / "script", script);
  ASSERT_FALSE(Sign(publisher_, dir_ / "script", dir_ / "script-signed")) << "the tool signs executables only";
  std::string error;
  // Since the tool refuses a script, the library signs it directly. That yields a genuine
  // signature from a trusted publisher, leaving the content as the reason to refuse.
  const auto scriptSignature = os::SignImage(script, publisher_.KeyPem(), publisher_.CertificatePem(), error);
  ASSERT_TRUE(scriptSignature) << error;
  std::string shortFile = os::AppendSignature("x", "signature");
  // The length is four bytes, high byte first, ending 28 bytes before the end of the file.
  // "signature" is 9 bytes, so its low byte is already 0x09 and setting the one above to 0x03
  // claims 777, while the whole file has 1 + 9 + 40 = 50.
  shortFile[shortFile.size() - 28 - 2] = '\x03';  // 0x309 bytes, more than the file holds
  // Cutting 100 bytes removes the whole trailer and at least 60 bytes before it. The shortened
  // executable carries the signature made for the full one, behind a well-formed trailer.
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"unsigned", image},
      {"one byte of the executable flipped", flipped},
      {"truncated", signedFile.substr(0, signedFile.size() - 100)},
      {"executable cut short, then signed", os::AppendSignature(image.substr(0, image.size() / 2), signature)},
      {"trailer claims more than the file", longTrailer},
      {"signed, but not an executable", os::AppendSignature(script, *scriptSignature)},
      {"trailer claims more than a small file", shortFile},
      {"empty", ""},
  };
  // The real signer is trusted and the running program is unsigned, so neither an unknown
  // publisher nor a mismatch with the running program can explain a refusal below.
  const std::string trust = Trust({&publisher_});
  for (const auto& [name, bytes] : cases) {
    WriteFile(dir_ / "update", bytes);
    EXPECT_FALSE(Verify(dir_ / "update", STAND_IN, trust)) << name;
    EXPECT_FALSE(error_.empty()) << name;
  }
}

TEST(SignedImageTest, SplitsWhatWasAppended) {
  std::string error;
  const std::string file = os::AppendSignature("image bytes", "signature");
  const auto parts = os::SplitSignedImage(file, error);
  ASSERT_TRUE(parts) << error;
  EXPECT_EQ(parts->image, "image bytes");
  EXPECT_EQ(parts->signature, "signature");
  EXPECT_FALSE(os::SplitSignedImage(file.substr(1), error) && os::SplitSignedImage("", error));
  // One byte over the limit must be refused, even though the trailer's length is truthful.
  EXPECT_FALSE(os::SplitSignedImage(os::AppendSignature("", std::string(os::kMaxSignatureBytes + 1, 'x')), error));
}

}  // namespace
