#include "ProtocolConnection.h"

#include <json/reader.h>
#include <json/writer.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "JsonFields.h"

namespace cef {

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

std::string Serialise(const Json::Value& message) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, message);
}

bool Parse(const std::string& text, Json::Value& message) {
  Json::CharReaderBuilder builder;
  builder["collectComments"] = false;
  builder["stackLimit"] = 200;
  const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  std::string errors;
  return reader->parse(text.data(), text.data() + text.size(), &message, &errors) && message.isObject();
}

}  // namespace

ProtocolConnection::~ProtocolConnection() { Stop(); }

void ProtocolConnection::Start(int socket, EventSink events, std::function<void()> onClosed,
                               std::function<void()> onFinished) {
  Stop();
  socket_ = socket;
  events_ = std::move(events);
  onClosed_ = std::move(onClosed);
  onFinished_ = std::move(onFinished);
  stopping_ = false;
  closed_ = false;
  isFinished_ = false;
  reader_ = std::thread([this] { ReadLoop(); });
}

void ProtocolConnection::Stop(const Server& serveWhile) {
  stopping_ = true;
  closed_ = true;
  if (socket_ >= 0) {
    shutdown(socket_, SHUT_RDWR);
  }
  if (reader_.joinable() && serveWhile) {
    serveWhile([this] { return isFinished_.load(); });
  }
  if (reader_.joinable()) {
    reader_.join();
  }
  socket_ = -1;
  std::lock_guard lock(answersMutex_);
  answers_.clear();
}

bool ProtocolConnection::Send(const std::string& method, const Json::Value& params, const std::string& sessionId,
                              AnswerCallback onAnswer) {
  if (closed_) {
    return false;
  }
  Json::Value message(Json::objectValue);
  message["method"] = method;
  message["params"] = params.isNull() ? Json::Value(Json::objectValue) : params;
  if (!sessionId.empty()) {
    message["sessionId"] = sessionId;
  }
  std::lock_guard writeLock(writeMutex_);
  {
    std::lock_guard lock(answersMutex_);
    const std::int64_t id = nextId_++;
    message["id"] = Json::Int64{id};
    if (onAnswer) {
      answers_.emplace(id, std::move(onAnswer));
    }
  }
  std::string text = Serialise(message);
  text.push_back('\0');
  std::size_t written = 0;
  while (written < text.size()) {
    const ssize_t count = ::send(socket_, text.data() + written, text.size() - written, MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      closed_ = true;
      return false;
    }
    written += static_cast<std::size_t>(count);
  }
  return true;
}

void ProtocolConnection::ReadLoop() {
  std::string pending;
  std::string chunk(kReadChunk, '\0');
  bool healthy = true;
  while (healthy && !stopping_) {
    // Blocks until the engine writes; Stop's shutdown of the socket ends the
    // read, so an idle page costs no wake-ups.
    const ssize_t count = read(socket_, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    pending.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\0'); healthy && end != std::string::npos;
         end = pending.find('\0', start)) {
      healthy = Dispatch(pending.substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
    healthy = healthy && pending.size() <= kMaxMessageBytes;
  }
  closed_ = true;
  if (!stopping_ && onClosed_) {
    onClosed_();
  }
  isFinished_ = true;
  if (onFinished_) {
    onFinished_();
  }
}

bool ProtocolConnection::Dispatch(const std::string& text) {
  Json::Value message;
  if (text.size() > kMaxMessageBytes || !Parse(text, message)) {
    return false;
  }
  try {
    return Route(message);
  } catch (const Json::Exception&) {
    return false;  // a message of a shape the handlers did not expect counts as garbage
  }
}

bool ProtocolConnection::Route(const Json::Value& message) {
  const Json::Value& id = json::Field(message, "id");
  if (id.isInt64()) {
    AnswerCallback onAnswer;
    {
      std::lock_guard lock(answersMutex_);
      const auto found = answers_.find(id.asInt64());
      if (found != answers_.end()) {
        onAnswer = std::move(found->second);
        answers_.erase(found);
      }
    }
    if (onAnswer) {
      const Json::Value& error = json::Field(message, "error");
      const std::string errorText = json::Text(error, "message");
      onAnswer(json::Field(message, "result"), error.isNull() ? std::string() : errorText.empty() ? "error" : errorText);
    }
    return true;
  }
  const std::string method = json::Text(message, "method");
  if (method.empty()) {
    return false;
  }
  events_(method, json::Field(message, "params"), json::Text(message, "sessionId"));
  return true;
}

}  // namespace cef
