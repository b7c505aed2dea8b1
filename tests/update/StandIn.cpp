// A stand-in for a newer program: writes its version to the file named by
// EMBERWATCH_STAND_IN_REPORT (with the folder it was started in and its
// scheduling priority) and ends.
#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

int main() {
  const char* report = std::getenv("EMBERWATCH_STAND_IN_REPORT");
  if (report != nullptr) {
    std::ofstream(report) << "1.4\n"
                          << std::filesystem::current_path().string() << "\n"
                          << "nice " << getpriority(PRIO_PROCESS, 0) << "\n";
  }
  return 0;
}
