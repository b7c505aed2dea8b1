#include "TrackingServer.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "EventStore.h"
#include "JsonText.h"

namespace services {
namespace {

constexpr const char* kStreamRoute = "/v1/([A-Za-z0-9_]+)";
constexpr const char* kDatagramRoute = "udp";
constexpr const char* kHttpsRoute = "https";
constexpr const char* kAccepted = R"({"code":0})";
constexpr const char* kRefused = R"({"code":1})";
constexpr const char* kJsonType = "application/json";
constexpr int kStatusOk = 200;
constexpr int kStatusBadRequest = 400;
constexpr int kStatusTooLarge = 413;
constexpr int kStatusQueueFull = 503;

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// Reads the request's body (decoded as its Content-Encoding says) into
// `text`; why the event is dropped when that fails.
std::optional<DropReason> ReadBody(const httplib::Request& request, const httplib::Response& response,
                                   const httplib::ContentReader& reader, std::string& text) {
  if (request.is_multipart_form_data()) {
    return DropReason::kNotJson;  // httplib hands a form over only in parts
  }
  bool isTooLarge = false;
  const bool isRead = reader([&](const char* data, std::size_t size) {
    isTooLarge = size > TrackingServer::kMaxBodyBytes - text.size();
    if (!isTooLarge) {
      text.append(data, size);
    }
    return !isTooLarge;
  });
  // httplib itself refuses, with 413, a declared length over the server's limit.
  if (isTooLarge || response.status == kStatusTooLarge) {
    return DropReason::kTooLarge;
  }
  return isRead ? std::nullopt : std::optional(DropReason::kUnreadable);
}

void Reply(httplib::Response& response, int status, const char* body) {
  response.status = status;
  response.set_content(body, kJsonType);
}

void QueuePost(EventWriter& writer, EventStore& store, const httplib::Request& request,
               httplib::Response& response, const httplib::ContentReader& reader) {
  std::string text;
  std::optional<DropReason> failure = TrackingServer::IsStreamName(request.matches[1].str())
                                          ? ReadBody(request, response, reader, text)
                                          : DropReason::kNoStream;
  const std::optional<Json::Value> body = failure ? std::nullopt : json::ParseJsonObject(text);
  if (!failure && !body) {
    failure = DropReason::kNotJson;
  }
  if (failure) {
    store.CountDropped(*failure);
    return Reply(response, *failure == DropReason::kTooLarge ? kStatusTooLarge : kStatusBadRequest, kRefused);
  }
  // A full queue is counted by the writer.
  const bool isQueued = writer.Push({NowMs(), kHttpsRoute, request.matches[1].str(), json::CompactJsonText(*body)});
  Reply(response, isQueued ? kStatusOk : kStatusQueueFull, isQueued ? kAccepted : kRefused);
}

}  // namespace

TrackingServer::TrackingServer(EventStore& store, TrackingLimits limits)
    : store_(store), limits_(limits), writer_(std::make_shared<EventWriter>(store, limits.queuedDatagrams)) {}

TrackingServer::~TrackingServer() = default;

bool TrackingServer::StartDatagrams(const std::string& address, int port, std::string& error) {
  DatagramListener::Handlers handlers = {
      [this](std::span<const std::string_view> datagrams) { OnDatagrams(datagrams); },
      [this](std::uint32_t count) { store_.CountDropped(DropReason::kOverflow, count); }};
  return listener_.Start(address, port, std::move(handlers), limits_.receiveBufferBytes, error);
}

void TrackingServer::Register(httplib::Server& https) {
  https.set_payload_max_length(kMaxBodyBytes);
  // The route holds the store and a share of the writer, so it may outlive this object.
  EventStore& store = store_;
  https.Post(kStreamRoute, [&store, writer = writer_](const httplib::Request& request, httplib::Response& response,
                                                      const httplib::ContentReader& reader) {
    QueuePost(*writer, store, request, response, reader);
  });
}

// The names kStreamRoute takes, checked without std::regex, whose matcher
// recurses per character on long texts.
bool TrackingServer::IsStreamName(std::string_view text) {
  return !text.empty() && text.size() <= kMaxStreamChars && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

void TrackingServer::OnDatagrams(std::span<const std::string_view> datagrams) {
  const std::int64_t receivedMs = NowMs();
  for (const std::string_view bytes : datagrams) {
    NewEvent event{receivedMs, kDatagramRoute, {}, {}};
    if (const std::optional<DropReason> failure = decoder_.Decode(bytes, event)) {
      store_.CountDropped(*failure);
    } else {
      decoded_.push_back(std::move(event));
    }
  }
  writer_->Push(decoded_);
}

}  // namespace services
