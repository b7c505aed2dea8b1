#pragma once

#include <cstdint>
#include <optional>

#include "HttpResponse.h"

namespace data {

// The API host's clock from a reply to /api/diabloiv/base/get-time
// ({"code":0,"data":{"info":<ms since 1970>}}), or nothing when the reply
// gives no usable time: not status 200, not a JSON object, no "code", an
// integer "code" other than 0, no object "data" with an integer "info" that
// fits 64 bits, or "info" 0. Any thread.
std::optional<std::int64_t> ParseServerTime(const net::Response& reply);

}  // namespace data
