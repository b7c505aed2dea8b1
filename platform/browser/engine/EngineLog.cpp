/*
 * Carries the engine's standard error through a socket pair into a rotating log. Start creates
 * both ends and the reader thread, CloseEngineEnd drops our copy of the engine's end, and Stop
 * undoes whatever exists, including a half-finished Start.
 */
#include "engine/EngineLog.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace browser::engine {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;

// Closes `fd` even when the copy fails, so the caller owns just the result, which is then -1.
int MoveAtOrAbove(int fd, int lowest) {
  const int moved = fcntl(fd, F_DUPFD_CLOEXEC, lowest);
  close(fd);
  return moved;
}

}  // namespace

EngineLog::~EngineLog() { Stop(); }

int EngineLog::Start(const std::string& file, int lowest) {
  Stop();
  int sockets[2];
  if (file.empty() || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
    return -1;
  }
  ours_ = MoveAtOrAbove(sockets[0], lowest);
  theirs_ = MoveAtOrAbove(sockets[1], lowest);
  if (ours_ < 0 || theirs_ < 0) {
    Stop();
    return -1;
  }
  shutdown(ours_, SHUT_WR);
  log_ = std::make_unique<os::RotatingLog>(file);
  reader_ = std::thread([this] { ReadLoop(); });
  return theirs_;
}

void EngineLog::CloseEngineEnd() {
  if (theirs_ >= 0) {
    close(theirs_);
    theirs_ = -1;
  }
}

void EngineLog::Stop() {
  CloseEngineEnd();
  // Shutting down wakes a blocked read; the descriptor is closed only after the join, so the
  // reader cannot meet a reused number.
  if (ours_ >= 0) {
    shutdown(ours_, SHUT_RDWR);
  }
  if (reader_.joinable()) {
    reader_.join();
  }
  if (ours_ >= 0) {
    close(ours_);
    ours_ = -1;
  }
  log_.reset();
}

void EngineLog::ReadLoop() {
  std::string chunk(kReadChunk, '\0');
  for (;;) {
    const ssize_t count = read(ours_, chunk.data(), chunk.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      return;
    }
    log_->Append(std::string_view(chunk.data(), static_cast<std::size_t>(count)));
  }
}

}  // namespace browser::engine
