#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace testing_support {

// A throwaway unprivileged account for the life of the object, as a new
// player's: a system user of its own (useradd, so it needs root) whose
// home is an empty folder at `home`. The destructor kills what still runs
// under it (every such process came from the test) and removes the account.
//
//   PlayerAccount player(temp / "home");
//   ASSERT_TRUE(player.Exists());
//   ChildProcess program(player.Command({"DISPLAY=:5"}, {"/opt/x/bin/emberwatch"}));
class PlayerAccount {
 public:
  explicit PlayerAccount(const std::filesystem::path& home);
  ~PlayerAccount();
  PlayerAccount(const PlayerAccount&) = delete;
  PlayerAccount& operator=(const PlayerAccount&) = delete;

  bool Exists() const { return uid_ != 0; }
  uid_t Uid() const { return uid_; }
  const std::filesystem::path& Home() const { return home_; }

  // The command line that runs `arguments` as the account with exactly
  // `environment` ("NAME=value") and nothing else.
  std::vector<std::string> Command(const std::vector<std::string>& environment,
                                   const std::vector<std::string>& arguments) const;

  // The account's live processes (zombies left for their reaper do not
  // count): their pids and names (/proc/<pid>/comm).
  struct Process {
    pid_t pid;
    std::string name;
  };
  std::vector<Process> Processes() const;

 private:
  std::string name_;
  std::filesystem::path home_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
};

}  // namespace testing_support
