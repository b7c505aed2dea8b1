/*
 * Turns a PEM file into an NSS certificate database by running certutil as a child process. The
 * text is cut into blocks of one certificate, an empty database is created, and the blocks are
 * imported one at a time through a temporary file. The first certutil run that fails ends the
 * sequence, and the database folder is then removed.
 */
#include "requests/EngineTrustStore.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <iterator>
#include <vector>

extern char** environ;

namespace browser::requests {

namespace {

constexpr const char* kCertutil = "certutil";
constexpr const char* kBegin = "-----BEGIN CERTIFICATE-----";
constexpr const char* kEnd = "-----END CERTIFICATE-----";
// A trust file is a handful of certificates, not a dump of anything.
constexpr std::size_t kMaxPemBytes = 1u << 20;
constexpr std::size_t kMaxCertificates = 64;

// The PEM blocks of `text`, each with its markers.
std::vector<std::string> CertificateBlocks(const std::string& text) {
  std::vector<std::string> blocks;
  for (std::size_t begin = text.find(kBegin); begin != std::string::npos && blocks.size() < kMaxCertificates;
       begin = text.find(kBegin, begin + 1)) {
    const std::size_t end = text.find(kEnd, begin);
    // A begin marker without an end marker ends the scan, so a certificate cut off by the size
    // limit is left out while those before it are kept.
    if (end == std::string::npos) {
      break;
    }
    // `end` is where the end marker starts, so its 25 characters are added: begin 0 and end 100
    // give 125 characters plus the newline.
    blocks.push_back(text.substr(begin, end + std::string_view(kEnd).size() - begin) + "\n");
  }
  return blocks;
}

// Runs certutil with `arguments` (no shell sees them); whether it ended with 0.
bool RunCertutil(const std::vector<std::string>& arguments) {
  // The pointers borrow the strings of `arguments`, which outlive the call.
  std::vector<char*> argv{const_cast<char*>(kCertutil)};
  for (const std::string& argument : arguments) {
    argv.push_back(const_cast<char*>(argument.c_str()));
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // With /dev/null as its input, certutil meets end of file instead of waiting at a prompt.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int spawned = posix_spawnp(&pid, kCertutil, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // The wait also reaps the child. A child killed by a signal fails WIFEXITED and counts as a
  // failure.
  return spawned == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool EngineTrustStore::Build(const std::filesystem::path& pemFile, const std::filesystem::path& home,
                             std::string& error) {
  std::ifstream file(pemFile, std::ios::binary);
  std::string text;
  text.resize(kMaxPemBytes);
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  // A file that cannot be opened reads 0 bytes and so ends in the "no certificate" error below.
  text.resize(static_cast<std::size_t>(file.gcount()));
  const std::vector<std::string> certificates = CertificateBlocks(text);
  if (certificates.empty()) {
    error = "no certificate in " + pemFile.string();
    return false;
  }
  const std::filesystem::path database = home / ".pki" / "nssdb";
  std::error_code ignored;
  // A database from an earlier run could still trust authorities that have since left the PEM
  // file.
  std::filesystem::remove_all(database, ignored);
  std::filesystem::create_directories(database, ignored);
  const std::string location = "sql:" + database.string();
  bool isBuilt = RunCertutil({"-N", "-d", location, "--empty-password"});
  for (std::size_t i = 0; isBuilt && i < certificates.size(); ++i) {
    const std::filesystem::path one = database / "authority.pem";
    std::ofstream(one, std::ios::binary | std::ios::trunc) << certificates[i];
    // "C,," trusts the certificate as an authority for TLS servers only, not for mail or code
    // signing. The number keeps the nicknames apart, starting with emberwatch-authority-1.
    isBuilt = RunCertutil({"-A", "-d", location, "-t", "C,,", "-n", "emberwatch-authority-" + std::to_string(i + 1),
                           "-i", one.string()});
    std::filesystem::remove(one, ignored);
  }
  if (!isBuilt) {
    std::filesystem::remove_all(database, ignored);
    error = "certutil (libnss3-tools) could not build the engine's trust store";
  }
  return isBuilt;
}

}  // namespace browser::requests
