#pragma once

#include <curl/curl.h>

#include "HttpRequests.h"

namespace net {

// Performs the transfer of `easy` on the calling thread, as curl_easy_perform
// would, but waits through a multi handle of its own that WakeTransfers can
// interrupt: once `cancel` (may be null) is set and WakeTransfers is called,
// the transfer ends at once with CURLE_ABORTED_BY_CALLBACK instead of at its
// next progress call, up to a second later. Any thread; the easy handle is
// the caller's and is left ready for curl_easy_getinfo.
CURLcode PerformWakeable(CURL* easy, const CancelFlag* cancel);

}  // namespace net
