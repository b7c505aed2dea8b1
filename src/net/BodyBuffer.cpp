#include "BodyBuffer.h"

#include <new>

namespace net {

CurlOptions& BodyBuffer::AttachTo(CurlOptions& options) {
  return options.Set(CURLOPT_WRITEFUNCTION, &BodyBuffer::OnWrite).Set(CURLOPT_WRITEDATA, this);
}

std::string BodyBuffer::OverflowMessage() const {
  return "response body exceeded the limit of " + std::to_string(maxBytes_) + " bytes";
}

std::size_t BodyBuffer::OnWrite(char* data, std::size_t size, std::size_t count, void* buffer) {
  const std::size_t bytes = size * count;
  // Any count other than `bytes` makes libcurl fail the transfer.
  return static_cast<BodyBuffer*>(buffer)->Append(data, bytes) ? bytes : 0;
}

bool BodyBuffer::Append(const char* data, std::size_t bytes) {
  if (bytes > maxBytes_ - text_.size()) {
    overflowed_ = true;
    return false;
  }
  try {
    text_.append(data, bytes);
    return true;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

}  // namespace net
