#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "CefTypes.h"

namespace browser {

// One part of a request body.
class CefPostDataElement {
 public:
  enum Type { PDE_TYPE_EMPTY, PDE_TYPE_BYTES, PDE_TYPE_FILE };

  virtual ~CefPostDataElement() = default;
  virtual Type GetType() const = 0;
  virtual std::string GetBytes() const = 0;
  virtual CefString GetFile() const = 0;
};

class CefPostData {
 public:
  using ElementVector = std::vector<CefRefPtr<CefPostDataElement>>;

  virtual ~CefPostData() = default;
  virtual ElementVector GetElements() const = 0;
};

// A request as the page's engine is about to send it. Read-only here.
// Any thread.
class CefRequest {
 public:
  using HeaderMap = std::multimap<CefString, CefString>;

  virtual ~CefRequest() = default;
  virtual CefString GetURL() const = 0;
  virtual CefString GetMethod() const = 0;
  virtual HeaderMap GetHeaderMap() const = 0;
  // None when the request has no body.
  virtual CefRefPtr<CefPostData> GetPostData() const = 0;
  virtual cef_transition_type_t GetTransitionType() const = 0;
};

// A response that a resource handler fills in.
class CefResponse {
 public:
  virtual ~CefResponse() = default;
  virtual void SetMimeType(const CefString& mimeType) = 0;
  virtual void SetStatus(int status) = 0;
  virtual int GetStatus() const = 0;
};

// Lets an answer be given later: continue or cancel what waits on it.
class CefCallback {
 public:
  virtual ~CefCallback() = default;
  virtual void Continue() = 0;
  virtual void Cancel() = 0;
};

// The answer to a request that can be granted or refused.
class CefRequestCallback {
 public:
  virtual ~CefRequestCallback() = default;
  virtual void Continue(bool allow) = 0;
  virtual void Cancel() = 0;
};

}  // namespace browser
