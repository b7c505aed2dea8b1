#pragma once

#include <chrono>
#include <cstddef>

namespace net {

// Bounds on one transfer, so that a stalled or hostile server can neither
// hang the calling thread forever nor exhaust memory.
struct TransferLimits {
  std::chrono::milliseconds connectTimeout{10'000};
  // The transfer is aborted when it stays slower than this for lowSpeedTime.
  long lowSpeedBytesPerSecond = 1;
  std::chrono::seconds lowSpeedTime{30};
  // Limit for the whole transfer; zero means none.
  std::chrono::milliseconds totalTimeout{60'000};
  // A body larger than this fails the transfer like a transfer error.
  std::size_t maxBodyBytes = 8u << 20;

  // For file downloads: no total limit (the caller's progress callback may
  // abort instead) and room for an executable.
  static TransferLimits ForDownloads() {
    TransferLimits limits;
    limits.totalTimeout = std::chrono::milliseconds{0};
    limits.maxBodyBytes = 256u << 20;
    return limits;
  }
};

}  // namespace net
