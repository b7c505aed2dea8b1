#include "ClientSchemeHandler.h"

#include <algorithm>
#include <cstring>

#include "MarkupText.h"

namespace cef {

namespace {

constexpr const char* kPageHead =
    "<html><head><title>Client Scheme Handler</title></head>"
    "<body bgcolor=\"white\">"
    "This contents of this page page are served by the ClientSchemeHandler class handling the live:// protocol."
    "<br/>You should see an image:"
    "<br/><img src=\"live://tests/logo.png\"><pre>";
constexpr const char* kPageTail =
    "</pre><br/>Try the test form:"
    "<form method=\"POST\" action=\"handler.html\">"
    "<input type=\"text\" name=\"field1\">"
    "<input type=\"text\" name=\"field2\">"
    "<input type=\"submit\">"
    "</form></body></html>";

}  // namespace

bool ClientSchemeHandler::ProcessRequest(browser::CefRefPtr<browser::CefRequest> request,
                                         browser::CefRefPtr<browser::CefCallback> callback) {
  if (request->GetURL().find("handler.html") == std::string::npos) {
    return false;
  }
  // The dump repeats what the page was sent: it must stay text.
  data_ = std::string(kPageHead) + os::EscapeMarkup(DumpRequest(*request)) + kPageTail;
  mimeType_ = "text/html";
  offset_ = 0;
  callback->Continue();
  return true;
}

void ClientSchemeHandler::GetResponseHeaders(browser::CefRefPtr<browser::CefResponse> response, std::int64_t& responseLength,
                                             browser::CefString&) {
  response->SetMimeType(mimeType_);
  response->SetStatus(200);
  responseLength = static_cast<std::int64_t>(data_.size());
}

bool ClientSchemeHandler::ReadResponse(void* dataOut, int bytesToRead, int& bytesRead,
                                       browser::CefRefPtr<browser::CefCallback>) {
  bytesRead = 0;
  if (offset_ >= data_.size() || bytesToRead <= 0) {
    return false;
  }
  const std::size_t count = std::min(data_.size() - offset_, static_cast<std::size_t>(bytesToRead));
  std::memcpy(dataOut, data_.data() + offset_, count);
  offset_ += count;
  bytesRead = static_cast<int>(count);
  return true;
}

std::string ClientSchemeHandler::DumpRequest(const browser::CefRequest& request) {
  std::string dump = "URL: " + request.GetURL() + "\nMethod: " + request.GetMethod();
  const browser::CefRequest::HeaderMap headers = request.GetHeaderMap();
  if (!headers.empty()) {
    dump += "\nHeaders:";
    for (const auto& [name, value] : headers) {
      dump += "\n\t" + name + ": " + value;
    }
  }
  const auto postData = request.GetPostData();
  const auto elements = postData ? postData->GetElements() : browser::CefPostData::ElementVector{};
  if (!elements.empty()) {
    dump += "\nPost Data:";
    for (const auto& element : elements) {
      if (element->GetType() == browser::CefPostDataElement::PDE_TYPE_FILE) {
        dump += "\n\tFile: " + element->GetFile();
      } else {
        const std::string bytes = element->GetBytes();
        dump += "\n\tBytes: " + (bytes.empty() ? std::string("(empty)") : bytes);
      }
    }
  }
  return dump;
}

}  // namespace cef
