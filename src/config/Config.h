#pragma once

#include <string>
#include <vector>

namespace config {

// The program's settings: each is the build's default unless the
// environment variable of the same name is set. Any thread. Hosts are
// "name[:port]".
std::string ApiHost();       // EMBERWATCH_API_HOST: event API
std::string DownloadHost();  // EMBERWATCH_DOWNLOAD_HOST: altar file, updates
std::string AltarKey();      // EMBERWATCH_ALTAR_KEY: 32 ASCII characters
std::string AltarIv();       // EMBERWATCH_ALTAR_IV: 16 ASCII characters

// One line for every setting in force that cannot work as given (naming the
// setting, never printing a key's value); empty when all are sound.
std::vector<std::string> Problems();

}  // namespace config
