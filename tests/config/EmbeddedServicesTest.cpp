/*
 * Checks when the program counts as using its embedded services, and what it trusts as a result.
 * With the built-in addresses and ports, the certificate files in the services' folder are the
 * default trust; one setting that points elsewhere removes that default. The last test follows the
 * search for the folder itself. The fixture fixes the state home, so the expected paths are the
 * same on every machine.
 */
#include "EmbeddedServices.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <optional>
#include <string>

#include "Config.h"
#include "ScopedEnvironment.h"

namespace config {
namespace {

using testing_support::ScopedEnvironment;

// The test's state folder, so the expected paths do not hang on the caller's.
class EmbeddedServicesTest : public testing::Test {
 protected:
  ScopedEnvironment state_{"XDG_STATE_HOME", "/state"};
  const std::string folder_ = "/state/emberwatch-services";
};

TEST_F(EmbeddedServicesTest, TheBuiltInHostsAreTheEmbeddedServicesOnTheirPorts) {
  const std::optional<EmbeddedServices> services = EmbeddedServicesInUse();
  // Stops the test when there is no value, as the lines below read through the optional.
  ASSERT_TRUE(services);
  EXPECT_EQ(services->address, "127.0.0.1");
  EXPECT_EQ(services->apiPort, 47801);
  EXPECT_EQ(services->downloadPort, 47802);
  EXPECT_EQ(services->homePort, 47803);
  EXPECT_EQ(services->eventPagePort, 47804);
  EXPECT_EQ(services->altarPagePort, 47805);
  EXPECT_EQ(services->trackingHttpsPort, 29900);
  EXPECT_EQ(services->trackingDatagramPort, 39600);
  // Set to what they are built with, they still are.
  ScopedEnvironment api("EMBERWATCH_API_HOST", "127.0.0.1:47801");
  EXPECT_TRUE(EmbeddedServicesInUse());
}

TEST_F(EmbeddedServicesTest, AnySettingOfAServiceElsewhereMeansNoEmbeddedServicesAndNoTrustOfTheirs) {
  // The settings are compared as written, not resolved: "localhost" and "[::1]" count as elsewhere
  // although they name this machine. So do another port on the same address and an empty tracking
  // address.
  const std::pair<const char*, const char*> elsewhere[] = {
      {"EMBERWATCH_API_HOST", "127.0.0.1:5000"},        {"EMBERWATCH_DOWNLOAD_HOST", "files.example"},
      {"EMBERWATCH_HOME_HOST", "127.0.0.2:47803"},      {"EMBERWATCH_EVENT_PAGE_HOST", "localhost:47804"},
      {"EMBERWATCH_ALTAR_PAGE_HOST", "[::1]:47805"},    {"EMBERWATCH_TRACKING_ADDR", "track.example"},
      {"EMBERWATCH_TRACKING_ADDR", ""},                 {"EMBERWATCH_TRACKING_UDP_PORT", "39601"},
      {"EMBERWATCH_TRACKING_HTTPS_PORT", "443"},
  };
  for (const auto& [variable, value] : elsewhere) {
    ScopedEnvironment setting(variable, value);
    EXPECT_FALSE(EmbeddedServicesInUse()) << variable << "=" << value;
    // A single differing setting is enough to drop both trust files, including for services that
    // were left at their defaults.
    EXPECT_EQ(CaFile(), "") << variable << "=" << value;
    EXPECT_EQ(UpdateTrust(), "") << variable << "=" << value;
  }
}

TEST_F(EmbeddedServicesTest, WithTheEmbeddedServicesTheirCaAndPublisherAreTrustedUnlessASettingIsGiven) {
  EXPECT_EQ(CaFile(), folder_ + "/ca.pem");
  EXPECT_EQ(UpdateTrust(), folder_ + "/publisher.pem");
  // An empty value counts as given, so it switches the default trust off instead of falling back
  // to it.
  for (const char* given : {"/etc/ssl/certs/ca-certificates.crt", ""}) {
    ScopedEnvironment ca("EMBERWATCH_CA_FILE", given);
    ScopedEnvironment trust("EMBERWATCH_UPDATE_TRUST", given);
    EXPECT_EQ(CaFile(), given);
    EXPECT_EQ(UpdateTrust(), given);
  }
}

TEST_F(EmbeddedServicesTest, TheirFolderIsInTheStateHomeElseUnderTheHomeElseUnderTheAccountsHome) {
  EXPECT_EQ(EmbeddedServicesFolder(), folder_);
  // A relative state home is ignored, as the XDG base directory rules ask, and the search moves on
  // to HOME. This override stays in force to the end of the test.
  ScopedEnvironment relative("XDG_STATE_HOME", "state");
  {
    ScopedEnvironment home("HOME", "/home/player");
    EXPECT_EQ(EmbeddedServicesFolder(), "/home/player/.local/state/emberwatch-services");
  }
  // Without HOME the folder comes from the account database, which the test reads through getpwuid
  // to know what to expect.
  ScopedEnvironment noHome("HOME", std::nullopt);
  const passwd* account = getpwuid(getuid());
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(EmbeddedServicesFolder(), std::string(account->pw_dir) + "/.local/state/emberwatch-services");
}

}  // namespace
}  // namespace config
