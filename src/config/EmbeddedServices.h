#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace config {

// Where the program expects the local services (emberwatch-services) when
// they are its embedded default: every host of the services, the tracking
// server and its ports are at the build's values, and those all name one
// loopback address.
struct EmbeddedServices {
  std::string address;  // the loopback address they all name, as written ("127.0.0.1")
  int apiPort = 0;
  int downloadPort = 0;
  int homePort = 0;
  int eventPagePort = 0;
  int altarPagePort = 0;  // HTTPS
  int trackingHttpsPort = 0;
  int trackingDatagramPort = 0;
};

// The files in EmbeddedServicesFolder() the program trusts with them: the
// authority of their HTTPS hosts and the publisher of their updates.
inline constexpr const char* kEmbeddedCaFileName = "ca.pem";
inline constexpr const char* kEmbeddedPublisherFileName = "publisher.pem";

// The embedded services the settings in force point at; nothing when any
// of them is set to something else (then the program starts no services
// and trusts none of theirs). Any thread.
std::optional<EmbeddedServices> EmbeddedServicesInUse();

// The folder the local services keep their CA, certificates, publisher and
// events in unless told otherwise: $XDG_STATE_HOME/emberwatch-services, the
// state home being ~/.local/state when that variable is not an absolute
// path, and the home the account's when $HOME is not set. Any thread.
std::filesystem::path EmbeddedServicesFolder();

}  // namespace config
