#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace services {

// Why the tracking server dropped an event instead of storing it.
enum class DropReason {
  kBadZlib,     // a datagram that is not one complete zlib stream
  kTooLarge,    // a body larger than the tracking server takes
  kNotJson,     // a body that is not a JSON object
  kNoStream,    // a datagram body without a stream name in "_x"
  kUnreadable,  // an HTTPS body cut short or in an encoding that does not decode
};

// One stored event as the tracking server received it.
struct StoredEvent {
  std::int64_t id = 0;
  std::int64_t receivedMs = 0;  // ms since 1970, UTC
  std::string route;            // "udp" or "https"
  std::string stream;
  std::string body;  // compact JSON text
  bool operator==(const StoredEvent&) const = default;
};

// The tracking server's events and the counts of dropped ones in one SQLite
// file (WAL mode), so another process can list them while the server runs.
// Every operation may be called from any thread; failures of SQLite after
// opening read as "nothing stored" (false, empty, zero).
//
//   std::string error;
//   auto store = EventStore::Open(dataDir / EventStore::kFileName, error);
//   store->Add(nowMs, "udp", "gearloft_track", R"({"_x":"gearloft_track"})");
//   std::fputs(store->ListLatest(20).c_str(), stdout);
class EventStore {
 public:
  static constexpr const char* kFileName = "events.sqlite";

  // Opens `file`, creating it and its tables when missing. Null with a
  // one-line `error` when it cannot be opened or is not an event store.
  static std::unique_ptr<EventStore> Open(const std::filesystem::path& file, std::string& error);
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Stores one event; false when SQLite refuses it.
  bool Add(std::int64_t receivedMs, std::string_view route, std::string_view stream, std::string_view body);
  void CountDropped(DropReason reason);

  // The newest `limit` events, newest first.
  std::vector<StoredEvent> Latest(int limit) const;
  std::int64_t DroppedCount(DropReason reason) const;
  // Latest(limit) as a text table with a header line, then one line with
  // every dropped count ("dropped: bad_zlib=1 too_large=0 ...").
  std::string ListLatest(int limit) const;

  // The reason's name as stored and listed ("bad_zlib").
  static std::string_view ReasonName(DropReason reason);

 private:
  struct Statements;
  EventStore(sqlite3* database, std::unique_ptr<Statements> statements);

  mutable std::mutex mutex_;  // guards the connection and its statements
  sqlite3* database_;
  std::unique_ptr<Statements> statements_;
};

}  // namespace services
