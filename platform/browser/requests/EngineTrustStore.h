#pragma once

#include <filesystem>
#include <string>

namespace browser::requests {

// Authorities the engine trusts for HTTPS pages beyond the system's: the
// engine verifies certificates with NSS, which also reads the user's
// database in $HOME/.pki/nssdb. The runtime builds such a database in a
// home folder of the engine's own (certutil, from libnss3-tools) with every
// certificate of a PEM file as a trusted authority, and starts the engine
// with HOME pointing there.
//
// Any thread; blocks while certutil runs (a few tens of milliseconds).
class EngineTrustStore {
 public:
  // Makes `home`/.pki/nssdb afresh with the certificates of `pemFile`.
  // False with `error` set when the file holds no certificate, certutil is
  // missing or fails; nothing is left half made then.
  static bool Build(const std::filesystem::path& pemFile, const std::filesystem::path& home, std::string& error);
};

}  // namespace browser::requests
