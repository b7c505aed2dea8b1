#pragma once

#include <string>

#include <curl/curl.h>

namespace net {

// A new libcurl easy handle, initialising libcurl for the whole process on
// first use (never cleaned up, so handles stay valid until exit). Any thread.
// The caller owns the handle (curl_easy_cleanup); nullptr on failure.
CURL* NewEasyHandle();

// Numeric address of the server the handle's last transfer connected to, or
// "" when there is none (also for a null handle).
std::string PrimaryIpOf(CURL* handle);

}  // namespace net
