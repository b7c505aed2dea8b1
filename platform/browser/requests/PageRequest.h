#pragma once

#include <json/value.h>

#include "CefRequest.h"

namespace browser::requests {

// A request of the page as the engine paused it (Fetch.requestPaused),
// with its address in the program's form. Immutable; any thread.
class PageRequest : public CefRequest {
 public:
  // `request` is the event's "request" object.
  static CefRefPtr<PageRequest> FromProtocol(const Json::Value& request, CefString programUrl,
                                             cef_transition_type_t transition);

  CefString GetURL() const override { return url_; }
  CefString GetMethod() const override { return method_; }
  HeaderMap GetHeaderMap() const override { return headers_; }
  CefRefPtr<CefPostData> GetPostData() const override { return postData_; }
  cef_transition_type_t GetTransitionType() const override { return transition_; }

 private:
  CefString url_;
  CefString method_;
  HeaderMap headers_;
  CefRefPtr<CefPostData> postData_;
  cef_transition_type_t transition_ = TT_LINK;
};

// A response a resource handler fills in. Any thread, one at a time.
class PageResponse : public CefResponse {
 public:
  void SetMimeType(const CefString& mimeType) override { mimeType_ = mimeType; }
  void SetStatus(int status) override { status_ = status; }
  int GetStatus() const override { return status_; }
  const CefString& GetMimeType() const { return mimeType_; }

 private:
  CefString mimeType_;
  int status_ = 200;
};

}  // namespace browser::requests
