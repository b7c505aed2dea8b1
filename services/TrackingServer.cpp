#include "TrackingServer.h"

#include <httplib.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <optional>

#include "EventStore.h"
#include "JsonText.h"

namespace services {
namespace {

constexpr const char* kStreamRoute = "/v1/([A-Za-z0-9_]+)";
constexpr const char* kStreamMember = "_x";
constexpr const char* kDatagramRoute = "udp";
constexpr const char* kHttpsRoute = "https";
constexpr const char* kAccepted = R"({"code":0})";
constexpr const char* kRefused = R"({"code":1})";
constexpr const char* kJsonType = "application/json";
constexpr int kStatusOk = 200;
constexpr int kStatusBadRequest = 400;
constexpr int kStatusTooLarge = 413;
constexpr int kStatusStoreFailed = 500;

enum class Inflated { kComplete, kBroken, kTooLarge };

std::int64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

// The names kStreamRoute takes, checked without std::regex, whose matcher
// recurses per character on long texts.
bool IsStreamName(const std::string& text) {
  return !text.empty() && text.size() <= TrackingServer::kMaxStreamChars && std::all_of(text.begin(), text.end(), [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Inflates `bytes` as one complete zlib stream into `text`, a chunk at a
// time, giving up as soon as more than kMaxBodyBytes have come out.
Inflated InflateBounded(std::string_view bytes, std::string& text) {
  z_stream stream{};
  if (inflateInit(&stream) != Z_OK) {
    return Inflated::kBroken;
  }
  stream.next_in = const_cast<Bytef*>(reinterpret_cast<const Bytef*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  char chunk[16384];
  int result = Z_OK;
  while (result == Z_OK && text.size() <= TrackingServer::kMaxBodyBytes) {
    stream.next_out = reinterpret_cast<Bytef*>(chunk);
    stream.avail_out = sizeof(chunk);
    result = inflate(&stream, Z_NO_FLUSH);
    text.append(chunk, sizeof(chunk) - stream.avail_out);
  }
  inflateEnd(&stream);
  if (text.size() > TrackingServer::kMaxBodyBytes) {
    return Inflated::kTooLarge;
  }
  return result == Z_STREAM_END && stream.avail_in == 0 ? Inflated::kComplete : Inflated::kBroken;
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

void StorePost(EventStore& store, const httplib::Request& request, httplib::Response& response,
               const httplib::ContentReader& reader) {
  std::string text;
  std::optional<DropReason> failure =
      IsStreamName(request.matches[1].str()) ? ReadBody(request, response, reader, text) : DropReason::kNoStream;
  const std::optional<Json::Value> body = failure ? std::nullopt : jsontext::ParseJsonObject(text);
  if (!failure && !body) {
    failure = DropReason::kNotJson;
  }
  if (failure) {
    store.CountDropped(*failure);
    return Reply(response, *failure == DropReason::kTooLarge ? kStatusTooLarge : kStatusBadRequest, kRefused);
  }
  const bool isStored = store.Add(NowMs(), kHttpsRoute, request.matches[1].str(), jsontext::CompactJsonText(*body));
  if (!isStored) {
    store.CountDropped(DropReason::kStoreFailed);
  }
  Reply(response, isStored ? kStatusOk : kStatusStoreFailed, isStored ? kAccepted : kRefused);
}

}  // namespace

TrackingServer::TrackingServer(EventStore& store, TrackingLimits limits)
    : store_(store), limits_(limits), writer_(store, limits.queuedDatagrams) {}

TrackingServer::~TrackingServer() = default;

bool TrackingServer::StartDatagrams(const std::string& address, int port, std::string& error) {
  DatagramListener::Handlers handlers = {
      [this](std::string_view bytes) { OnDatagram(bytes); },
      [this](std::uint32_t count) { store_.CountDropped(DropReason::kOverflow, count); }};
  return listener_.Start(address, port, std::move(handlers), limits_.receiveBufferBytes, error);
}

void TrackingServer::Register(httplib::Server& https) {
  https.set_payload_max_length(kMaxBodyBytes);
  // The route holds only the store, so it may outlive this object.
  EventStore& store = store_;
  https.Post(kStreamRoute, [&store](const httplib::Request& request, httplib::Response& response,
                                    const httplib::ContentReader& reader) {
    StorePost(store, request, response, reader);
  });
}

void TrackingServer::OnDatagram(std::string_view bytes) {
  std::string text;
  const Inflated inflated = InflateBounded(bytes, text);
  if (inflated != Inflated::kComplete) {
    return store_.CountDropped(inflated == Inflated::kTooLarge ? DropReason::kTooLarge : DropReason::kBadZlib);
  }
  const std::optional<Json::Value> body = jsontext::ParseJsonObject(text);
  if (!body) {
    return store_.CountDropped(DropReason::kNotJson);
  }
  const Json::Value& stream = (*body)[kStreamMember];
  if (!stream.isString() || !IsStreamName(stream.asString())) {
    return store_.CountDropped(DropReason::kNoStream);
  }
  writer_.Push({NowMs(), kDatagramRoute, stream.asString(), jsontext::CompactJsonText(*body)});
}

}  // namespace services
