/*
 * Builds a request object from the engine's JSON. FromProtocol fills in the address, method,
 * headers and body once, and afterwards the object is only read through its getters. Each body
 * entry becomes one in-memory element.
 */
#include "requests/PageRequest.h"


#include "JsonFields.h"

#include "Base64.h"

namespace browser::requests {

namespace {

class BytesElement : public CefPostDataElement {
 public:
  explicit BytesElement(std::string bytes) : bytes_(std::move(bytes)) {}
  Type GetType() const override { return bytes_.empty() ? PDE_TYPE_EMPTY : PDE_TYPE_BYTES; }
  std::string GetBytes() const override { return bytes_; }
  CefString GetFile() const override { return {}; }

 private:
  std::string bytes_;
};

class PostData : public CefPostData {
 public:
  explicit PostData(ElementVector elements) : elements_(std::move(elements)) {}
  ElementVector GetElements() const override { return elements_; }

 private:
  ElementVector elements_;
};

CefRefPtr<CefPostData> PostDataOf(const Json::Value& request) {
  const Json::Value& entries = json::Field(request, "postDataEntries");
  // A request without body entries gets null rather than an empty list, so users of GetPostData()
  // have to check for it.
  if (!entries.isArray() || entries.empty()) {
    return nullptr;
  }
  CefPostData::ElementVector elements;
  for (const Json::Value& entry : entries) {
    // An entry that fails to decode becomes an empty element instead of being dropped, so the
    // elements keep the number and order of the entries.
    elements.push_back(std::make_shared<BytesElement>(codec::Base64::Decode(json::Text(entry, "bytes")).value_or("")));
  }
  return std::make_shared<PostData>(std::move(elements));
}

}  // namespace

CefRefPtr<PageRequest> PageRequest::FromProtocol(const Json::Value& request, CefString programUrl,
                                                 cef_transition_type_t transition) {
  auto result = std::make_shared<PageRequest>();
  // The address comes from the caller, already translated; the "url" inside `request` is the
  // engine's form.
  result->url_ = std::move(programUrl);
  result->method_ = json::Text(request, "method");
  const Json::Value& headers = json::Field(request, "headers");
  if (headers.isObject()) {
    for (const std::string& name : headers.getMemberNames()) {
      result->headers_.emplace(name, json::Text(headers, name.c_str()));
    }
  }
  result->postData_ = PostDataOf(request);
  result->transition_ = transition;
  return result;
}

}  // namespace browser::requests
