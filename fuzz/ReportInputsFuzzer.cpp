// Arbitrary texts as a server-time reply and as a page's report request:
// neither may crash, a time is never 0, and an event id is never empty.
#include <cstddef>
#include <cstdint>
#include <string>

#include "PageEvent.h"
#include "ServerTime.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  net::Response reply;
  reply.status_code = 200;
  reply.text = text;
  const auto time = data::ParseServerTime(reply);
  const auto eventId = data::PageEventId(text);
  if ((time && *time == 0) || (eventId && eventId->empty())) {
    __builtin_trap();
  }
  return 0;
}
