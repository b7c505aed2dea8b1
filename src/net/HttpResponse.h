#pragma once

#include <string>

namespace net {

// The outcome of one GET, as callers read it. A failed transfer (no answer,
// timeout, body over its cap, cancelled) has status_code 0 and a nonzero
// error.code (a libcurl result code) with libcurl's text in error.message.
struct Error {
  int code = 0;
  std::string message;
};

struct Response {
  long status_code = 0;
  std::string text;
  Error error;
};

}  // namespace net
