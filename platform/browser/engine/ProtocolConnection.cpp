/*
 * Exchanges NUL-terminated JSON messages with the engine over one socket. Send numbers a command,
 * stores its callback under that number and writes the text; ReadLoop cuts the incoming bytes into
 * messages, and Dispatch hands each to its waiting callback or to the event sink. `closed_` turns
 * away new sends, while `stopping_` tells a wanted end from one on the engine's side.
 * `writeMutex_` covers the socket writes and `answersMutex_` the ids and callbacks; where both are
 * held, the write lock is taken first.
 */
#include "engine/ProtocolConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "engine/EngineMessage.h"
#include "JsonText.h"

namespace browser::engine {

namespace {

constexpr std::size_t kReadChunk = 256 * 1024;

}  // namespace

ProtocolConnection::~ProtocolConnection() { Stop(); }

void ProtocolConnection::Start(int socket, EventSink events, std::function<void()> onClosed,
                               std::function<void()> onFinished) {
  Stop();
  socket_ = socket;
  events_ = std::move(events);
  onClosed_ = std::move(onClosed);
  onFinished_ = std::move(onFinished);
  // The flags are reset before the thread starts, since ReadLoop checks `stopping_` at once and
  // sets the other two when it ends.
  stopping_ = false;
  closed_ = false;
  isFinished_ = false;
  reader_ = std::thread([this] { ReadLoop(); });
}

void ProtocolConnection::Stop(const Server& serveWhile) {
  // Set before the shutdown, so that the reader it wakes finds the flag and does not report the
  // end through `onClosed_`.
  stopping_ = true;
  closed_ = true;
  if (socket_ >= 0) {
    // Wakes a blocked read or send without closing the descriptor, which belongs to the caller.
    shutdown(socket_, SHUT_RDWR);
  }
  if (reader_.joinable() && serveWhile) {
    serveWhile([this] { return isFinished_.load(); });
  }
  if (reader_.joinable()) {
    reader_.join();
  }
  {
    // A Send past its `closed_` check (the IO thread runs on) may be writing.
    std::lock_guard writeLock(writeMutex_);
    socket_ = -1;
  }
  std::lock_guard lock(answersMutex_);
  // Callbacks still waiting are destroyed without being run.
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
  // Held from the choice of the id to the last byte, so messages never interleave and go out in id
  // order.
  std::lock_guard writeLock(writeMutex_);
  {
    std::lock_guard lock(answersMutex_);
    const std::int64_t id = nextId_++;
    message["id"] = Json::Int64{id};
    if (onAnswer) {
      // Stored before the write, because the answer can reach the reader thread before send
      // returns here.
      answers_.emplace(id, std::move(onAnswer));
    }
  }
  std::string text = json::CompactJsonText(message);
  text.push_back('\0');
  std::size_t written = 0;
  while (written < text.size()) {
    // A stream socket may take only part of the text, so the loop goes on from `written`.
    // MSG_NOSIGNAL turns a lost peer into an error instead of a SIGPIPE that would end the
    // process.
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
    // One read can hold several messages or a piece of one: after "A\0B", A is dispatched and B
    // stays in `pending` until its NUL arrives.
    pending.append(chunk.data(), static_cast<std::size_t>(count));
    std::size_t start = 0;
    for (std::size_t end = pending.find('\0'); healthy && end != std::string::npos;
         end = pending.find('\0', start)) {
      healthy = Dispatch(std::string_view(pending).substr(start, end - start));
      start = end + 1;
    }
    pending.erase(0, start);
    // What remains is an unfinished message; this limit keeps `pending` from growing without end
    // when no NUL comes.
    healthy = healthy && pending.size() <= kMaxMessageBytes;
  }
  // Set before the callbacks, so a Send made from them returns false.
  closed_ = true;
  if (!stopping_ && onClosed_) {
    onClosed_();
  }
  isFinished_ = true;
  if (onFinished_) {
    onFinished_();
  }
}

bool ProtocolConnection::Dispatch(std::string_view text) {
  std::optional<EngineMessage> message = EngineMessage::Read(text);
  if (!message) {
    return false;
  }
  if (!message->id) {
    events_(message->method, message->params, message->sessionId);
    return true;
  }
  // The callback is moved out and run after the lock is released, since it may call Send, which
  // takes the same mutex. An id without a callback is ignored and keeps the connection healthy.
  AnswerCallback onAnswer;
  {
    std::lock_guard lock(answersMutex_);
    const auto found = answers_.find(*message->id);
    if (found != answers_.end()) {
      onAnswer = std::move(found->second);
      answers_.erase(found);
    }
  }
  if (onAnswer) {
    onAnswer(message->result, message->error);
  }
  return true;
}

}  // namespace browser::engine
