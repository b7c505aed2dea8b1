#pragma once

#include <string>

namespace telemetry {

// Looks once through the running processes for a known game-accelerator
// program (network boosters and game VPNs, run through Wine or Proton).
// Returns the lower-case executable file name of the first one the process
// list shows, or an empty text when none runs or the list cannot be read.
// Any thread; the program calls it once, on the UI thread, at start.
std::wstring ScanAccelerators();

// Asks for the right to see every process's name. There is nothing to ask
// for here: any user can read the names the process list gives. Returns
// false and changes nothing. Any thread.
bool EnableDebugPrivilege();

}  // namespace telemetry
