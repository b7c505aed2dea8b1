#pragma once

#include <string>
#include <utility>
#include <vector>

namespace app {

// The control names layouts and code share with their ids (consecutive from
// 65536), sorted by name as the toolkit takes them.
std::vector<std::pair<std::string, int>> NamedIdTable();

// The tray icon's id, the one id the code compares.
constexpr int kTrayIconId = 65539;

}  // namespace app
