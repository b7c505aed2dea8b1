#pragma once

#include <string_view>

namespace schedule {

// The text of the schedule model the program is built with (generated from
// the services' shipped schedule.json).
std::string_view BuiltInScheduleText();

}  // namespace schedule
