#include "CurlTransfer.h"

#include <utility>

#include "CurlEasy.h"
#include "CurlOptions.h"
#include "WakeablePerform.h"

namespace net {

CurlTransfer::CurlTransfer(const std::string& url, const TransferLimits& limits,
                           const CancelFlag* cancel, ProgressCallback progress)
    : handle_(NewEasyHandle()),
      body_(limits.maxBodyBytes),
      cancel_(cancel),
      progress_(std::move(progress)) {
  if (handle_ == nullptr) {
    return;
  }
  CurlOptions options(handle_);
  options.SetCommon(url, errorBuffer_, limits);
  body_.AttachTo(options)
      .Set(CURLOPT_XFERINFOFUNCTION, &CurlTransfer::OnProgress)
      .Set(CURLOPT_XFERINFODATA, this)
      .Set(CURLOPT_NOPROGRESS, 0L);
  setupResult_ = options.Result();
}

CurlTransfer::~CurlTransfer() { curl_easy_cleanup(handle_); }

Response CurlTransfer::Perform() {
  CURLcode result = setupResult_;
  if (result == CURLE_OK) {
    result = PerformWakeable(handle_, cancel_);
  }
  long status = 0;
  if (result == CURLE_OK) {
    result = curl_easy_getinfo(handle_, CURLINFO_RESPONSE_CODE, &status);
  }
  if (result != CURLE_OK) {
    return Failure(result);
  }
  Response response;
  response.status_code = status;
  response.text = body_.Take();
  return response;
}

std::string CurlTransfer::PrimaryIp() const { return PrimaryIpOf(handle_); }

int CurlTransfer::OnProgress(void* transfer, curl_off_t total, curl_off_t received, curl_off_t,
                             curl_off_t) {
  // Any nonzero value makes libcurl abort with CURLE_ABORTED_BY_CALLBACK.
  return static_cast<const CurlTransfer*>(transfer)->ShouldContinue(total, received) ? 0 : 1;
}

bool CurlTransfer::ShouldContinue(curl_off_t total, curl_off_t received) const {
  if (cancel_ != nullptr && cancel_->load()) {
    return false;
  }
  if (!progress_) {
    return true;
  }
  // The callback is the caller's code and must not unwind through libcurl.
  try {
    return progress_(total, received);
  } catch (...) {
    return false;
  }
}

Response CurlTransfer::Failure(CURLcode result) const {
  Response response;
  response.error.code = result;
  if (body_.HasOverflowed()) {
    response.error.message = body_.OverflowMessage();
  } else if (errorBuffer_[0] != '\0') {
    response.error.message = errorBuffer_;
  } else {
    response.error.message = curl_easy_strerror(result);
  }
  return response;
}

}  // namespace net
