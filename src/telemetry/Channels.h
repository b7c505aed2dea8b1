#pragma once

#include <cstdint>

namespace telemetry {

// Event streams (channels) and routes (transports) of Track and Send.
constexpr std::int32_t kEventChannel = 1;    // "gearloft_event_track"
constexpr std::int32_t kRequestChannel = 2;  // "gearloft_track"
constexpr std::int32_t kHttpsTransport = 1;     // POST to <address>:<https port>/v1/<stream>
constexpr std::int32_t kDatagramTransport = 2;  // one zlib-compressed UDP datagram

}  // namespace telemetry
