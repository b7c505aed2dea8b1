#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "CurlOptions.h"

namespace net {

// Collects a response body from libcurl and fails the transfer (with
// CURLE_WRITE_ERROR) once the body would grow past its cap. Used on the
// thread that performs the transfer.
class BodyBuffer {
 public:
  explicit BodyBuffer(std::size_t maxBytes) : maxBytes_(maxBytes) {}
  BodyBuffer(const BodyBuffer&) = delete;
  BodyBuffer& operator=(const BodyBuffer&) = delete;

  // Makes the handle write into this buffer, which must outlive the transfer.
  CurlOptions& AttachTo(CurlOptions& options);

  bool HasOverflowed() const { return overflowed_; }
  // Says that the body exceeded the cap, for the transfer's error message.
  std::string OverflowMessage() const;
  // Hands over the body collected so far.
  std::string Take() { return std::move(text_); }

 private:
  static std::size_t OnWrite(char* data, std::size_t size, std::size_t count, void* buffer);
  bool Append(const char* data, std::size_t bytes);

  std::size_t maxBytes_;
  std::string text_;
  bool overflowed_ = false;
};

}  // namespace net
