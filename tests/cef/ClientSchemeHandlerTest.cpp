#include "ClientSchemeHandler.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ClientSchemeHandlerFactory.h"

namespace cef {
namespace {

class Element : public browser::CefPostDataElement {
 public:
  Element(Type type, std::string value) : type_(type), value_(std::move(value)) {}
  Type GetType() const override { return type_; }
  std::string GetBytes() const override { return type_ == PDE_TYPE_BYTES ? value_ : ""; }
  browser::CefString GetFile() const override { return type_ == PDE_TYPE_FILE ? value_ : ""; }

 private:
  Type type_;
  std::string value_;
};

class PostData : public browser::CefPostData {
 public:
  ElementVector GetElements() const override { return elements; }
  ElementVector elements;
};

class Request : public browser::CefRequest {
 public:
  browser::CefString GetURL() const override { return url; }
  browser::CefString GetMethod() const override { return method; }
  HeaderMap GetHeaderMap() const override { return headers; }
  browser::CefRefPtr<browser::CefPostData> GetPostData() const override { return postData; }
  browser::cef_transition_type_t GetTransitionType() const override { return browser::TT_LINK; }

  std::string url = "live://tests/handler.html";
  std::string method = "GET";
  HeaderMap headers;
  std::shared_ptr<PostData> postData;
};

class Callback : public browser::CefCallback {
 public:
  void Continue() override { ++continued; }
  void Cancel() override { ++cancelled; }
  int continued = 0;
  int cancelled = 0;
};

class Response : public browser::CefResponse {
 public:
  void SetMimeType(const browser::CefString& type) override { mimeType = type; }
  void SetStatus(int value) override { status = value; }
  int GetStatus() const override { return status; }
  std::string mimeType;
  int status = 0;
};

// Serves `request` and reads the whole response in chunks of `chunk` bytes.
std::string Serve(const std::shared_ptr<Request>& request, Response& response, int chunk = 7) {
  const auto handler = ClientSchemeHandlerFactory().Create(nullptr, nullptr, "live", request);
  const auto callback = std::make_shared<Callback>();
  if (!handler->ProcessRequest(request, callback)) {
    return "(refused)";
  }
  EXPECT_EQ(callback->continued, 1);
  std::int64_t length = -1;
  std::string redirect;
  handler->GetResponseHeaders(std::shared_ptr<Response>(&response, [](Response*) {}), length, redirect);
  std::string body;
  char buffer[64];
  int read = 0;
  while (handler->ReadResponse(buffer, chunk, read, callback)) {
    body.append(buffer, static_cast<std::size_t>(read));
  }
  EXPECT_EQ(read, 0);
  EXPECT_EQ(length, static_cast<std::int64_t>(body.size()));
  return body;
}

TEST(ClientSchemeHandlerTest, HandlerPageShowsTheRequestItWasAskedWith) {
  auto request = std::make_shared<Request>();
  request->method = "POST";
  request->headers = {{"Content-Type", "application/x-www-form-urlencoded"}, {"X-Test", "<b>"}};
  request->postData = std::make_shared<PostData>();
  request->postData->elements = {std::make_shared<Element>(browser::CefPostDataElement::PDE_TYPE_BYTES, "field1=a&b"),
                                 std::make_shared<Element>(browser::CefPostDataElement::PDE_TYPE_BYTES, ""),
                                 std::make_shared<Element>(browser::CefPostDataElement::PDE_TYPE_FILE, "/tmp/f.txt")};
  Response response;
  const std::string page = Serve(request, response);
  EXPECT_EQ(response.mimeType, "text/html");
  EXPECT_EQ(response.status, 200);
  EXPECT_NE(page.find("<title>Client Scheme Handler</title>"), std::string::npos);
  EXPECT_NE(page.find("<img src=\"live://tests/logo.png\">"), std::string::npos);
  EXPECT_NE(page.find("name=\"field1\""), std::string::npos);
  EXPECT_NE(page.find("name=\"field2\""), std::string::npos);
  // What the page was sent stays text.
  EXPECT_NE(page.find("<pre>URL: live://tests/handler.html\nMethod: POST\nHeaders:"
                      "\n\tContent-Type: application/x-www-form-urlencoded\n\tX-Test: &lt;b&gt;"
                      "\nPost Data:\n\tBytes: field1=a&amp;b\n\tBytes: (empty)\n\tFile: /tmp/f.txt</pre>"),
            std::string::npos)
      << page;
}

TEST(ClientSchemeHandlerTest, ARequestWithoutHeadersOrBodyDumpsAddressAndMethodOnly) {
  Request request;
  EXPECT_EQ(ClientSchemeHandler::DumpRequest(request), "URL: live://tests/handler.html\nMethod: GET");
  request.postData = std::make_shared<PostData>();
  EXPECT_EQ(ClientSchemeHandler::DumpRequest(request), "URL: live://tests/handler.html\nMethod: GET");
}

TEST(ClientSchemeHandlerTest, EverythingButTheHandlerPageIsRefused) {
  for (const char* url : {"live://tests/logo.png", "live://tests/", "live://tests/other.html"}) {
    auto request = std::make_shared<Request>();
    request->url = url;
    Response response;
    EXPECT_EQ(Serve(request, response), "(refused)") << url;
  }
}

}  // namespace
}  // namespace cef
