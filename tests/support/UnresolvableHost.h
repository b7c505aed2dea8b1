#pragma once

#include <string>

namespace testing_support {

// A host name the local resolver refuses before asking any name server (one
// label longer than 63 characters), so the lookup fails without a query
// leaving the machine.
inline const std::string kUnresolvableHost = std::string(64, 'x') + ".invalid";

}  // namespace testing_support
