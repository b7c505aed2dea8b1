#include "DefaultSender.h"

#include <zlib.h>

#include <system_error>
#include <utility>

#include "Channels.h"
#include "DatagramSocket.h"
#include "HttpClient.h"
#include "HttpRequests.h"
#include "JsonText.h"

namespace telemetry {
namespace {

constexpr int kHttpsAttempts = 3;
constexpr int kHttpsTimeoutMs = 2000;
constexpr const char* kContentTypeLine = "Content-Type:application/json;charset=UTF-8";
// The largest UDP payload over IPv4; a larger event cannot be sent.
constexpr std::size_t kMaxDatagramBytes = 65507;

// The stream of each channel; "" for every other channel (3 and 4 included):
// its events are dropped.
std::string StreamName(std::int32_t channel) {
  switch (channel) {
    case kEventChannel:
      return "gearloft_event_track";
    case kRequestChannel:
      return "gearloft_track";
    default:
      return {};
  }
}

bool IsTransport(std::int32_t transport) {
  return transport == kHttpsTransport || transport == kDatagramTransport;
}

std::string BodyText(const Json::Value& body) { return json::CompactJsonText(body) + "\n"; }

// The zlib stream (default level) of `text`; "" when compression fails.
std::string Compress(const std::string& text) {
  uLongf size = compressBound(text.size());
  std::string compressed(size, '\0');
  if (compress2(reinterpret_cast<Bytef*>(compressed.data()), &size,
                reinterpret_cast<const Bytef*>(text.data()), text.size(),
                Z_DEFAULT_COMPRESSION) != Z_OK) {
    return {};
  }
  compressed.resize(size);
  return compressed;
}

// A reply that is JSON with a "code" that is the whole number 0.
bool IsAccepted(const std::string& reply) {
  const std::optional<Json::Value> value = json::ParseJsonText(reply);
  if (!value || !value->isObject()) {
    return false;
  }
  const Json::Value& code = (*value)["code"];
  return code.isInt() && code.asInt() == 0;
}

}  // namespace

DefaultSender::DefaultSender(SendLogSink* sink, TrackingEndpoint endpoint)
    : SendBase(sink), endpoint_(std::move(endpoint)) {
  // Without a thread events only fill the queue up to its cap.
  try {
    thread_ = std::thread(&DefaultSender::Run, this);
  } catch (const std::system_error&) {
  }
}

DefaultSender::~DefaultSender() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queueSignal_.notify_all();
  net::WakeTransfers();
  if (thread_.joinable()) {
    thread_.join();
  }
}

bool DefaultSender::Send(std::int32_t channel, std::int32_t transport, const std::string& eventId,
                         PropertiesBase* bag, std::int32_t trackId) {
  if (endpoint_.address.empty() || StreamName(channel).empty() || !IsTransport(transport) ||
      bag == nullptr) {
    return false;
  }
  std::optional<Json::Value> body = json::ParseJsonText(bag->ToJsonText());
  if (!body || !(body->isObject() || body->isNull())) {
    return false;
  }
  (*body)["type"] = "track";
  (*body)["x_event_id"] = eventId;
  (*body)["track_id"] = trackId;
  return Enqueue(SendItem{channel, transport, std::move(*body)});
}

bool DefaultSender::Enqueue(SendItem item) {
  {
    std::lock_guard lock(queueMutex_);
    if (queue_.size() >= kMaxQueuedEvents) {
      return false;
    }
    queue_.push_back(std::move(item));
  }
  queueSignal_.notify_one();
  return true;
}

std::optional<DefaultSender::SendItem> DefaultSender::Dequeue() {
  std::unique_lock lock(queueMutex_);
  queueSignal_.wait(lock, [this] { return !queue_.empty() || stopping_; });
  if (stopping_) {
    return std::nullopt;
  }
  SendItem item = std::move(queue_.front());
  queue_.pop_front();
  return item;
}

void DefaultSender::Run() {
  while (!stopping_) {
    const std::optional<SendItem> item = Dequeue();
    if (!item) {
      continue;
    }
    if (item->transport == kHttpsTransport) {
      PostHttps(*item);
    } else {
      SendDatagram(*item);
    }
  }
}

void DefaultSender::PostHttps(const SendItem& item) {
  // The configured name stays in the address, so the certificate is checked
  // against it; the address learned first is pinned below instead.
  const std::string url = "https://" + endpoint_.address + ":" + std::to_string(endpoint_.httpsPort) +
                          "/v1/" + StreamName(item.channel);
  const std::string text = BodyText(item.body);
  for (int attempt = 0; attempt < kHttpsAttempts && !stopping_; ++attempt) {
    if (PostOnce(url, text)) {
      return;
    }
  }
}

bool DefaultSender::PostOnce(const std::string& url, const std::string& text) {
  net::HttpClient client;
  client.SetTimeouts(kHttpsTimeoutMs, kHttpsTimeoutMs);
  client.SetHeaders({kContentTypeLine});
  client.SetCaFile(endpoint_.caFile);
  client.SetCancelFlag(&stopping_);
  if (!resolvedAddress_.empty()) {
    client.PinAddress(endpoint_.address, endpoint_.httpsPort, resolvedAddress_);
  }
  const std::string reply = client.Post(url, text);
  if (resolvedAddress_.empty()) {
    resolvedAddress_ = client.GetPrimaryIp();
  }
  Log(reply);
  if (!IsAccepted(reply)) {
    return false;
  }
  Log(text);
  return true;
}

void DefaultSender::SendDatagram(const SendItem& item) {
  const DatagramSocket socket(Address(), endpoint_.datagramPort);
  if (!socket.IsOpen()) {
    return;
  }
  if (resolvedAddress_.empty()) {
    resolvedAddress_ = socket.PeerAddress();
  }
  Json::Value body = item.body;
  body["_x"] = StreamName(item.channel);
  const std::string payload = Compress(BodyText(body));
  if (payload.empty() || payload.size() > kMaxDatagramBytes) {
    return;
  }
  // Fire and forget: a lost datagram is not retried.
  socket.Send(payload);
}

const std::string& DefaultSender::Address() const {
  return resolvedAddress_.empty() ? endpoint_.address : resolvedAddress_;
}

void DefaultSender::Log(const std::string& text) const {
  if (LogSink() != nullptr) {
    LogSink()->Write(text);
  }
}

}  // namespace telemetry
