#pragma once

#include <array>
#include <atomic>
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
  kQueueFull,   // an event that came while the queue to the store was full
  kStoreFailed, // an event SQLite refused or could not take in time (database busy)
  kOverflow,    // a datagram the kernel dropped because the receive buffer was full
};

// An event to store.
struct NewEvent {
  std::int64_t receivedMs = 0;
  std::string route;
  std::string stream;
  std::string body;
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
// Keeps the newest `keepEvents` events, deleting the oldest as new ones come.
// Every operation may be called from any thread; failures of SQLite after
// opening read as "nothing stored" (false, empty, zero). A write waits at
// most kBusyTimeoutMs for another connection holding the database.
//
//   std::string error;
//   auto store = EventStore::Open(dataDir / EventStore::kFileName, error);
//   store->Add(nowMs, "udp", "gearloft_track", R"({"_x":"gearloft_track"})");
//   std::fputs(store->ListLatest(20).c_str(), stdout);
class EventStore {
 public:
  static constexpr const char* kFileName = "events.sqlite";
  static constexpr int kDefaultKeepEvents = 50000;
  static constexpr int kBusyTimeoutMs = 500;

  // Opens `file`, creating it and its tables when missing. Null with a
  // one-line `error` when it cannot be opened or is not an event store.
  static std::unique_ptr<EventStore> Open(const std::filesystem::path& file, std::string& error,
                                          int keepEvents = kDefaultKeepEvents);
  // Writes the drop counts not yet written (one attempt).
  ~EventStore();
  EventStore(const EventStore&) = delete;
  EventStore& operator=(const EventStore&) = delete;

  // Stores one event; false when SQLite refuses it.
  bool Add(std::int64_t receivedMs, std::string_view route, std::string_view stream, std::string_view body);
  // Stores `events` in one transaction, with the drop counts not yet
  // written; all or (false) none.
  bool AddBatch(const std::vector<NewEvent>& events);
  // Counts in memory at once, without touching SQLite, so a receiving
  // thread never waits on the database; written with the next events or
  // FlushDropped.
  void CountDropped(DropReason reason, std::int64_t count = 1);
  // Writes the drop counts not yet written; false when SQLite refuses.
  bool FlushDropped();

  // The newest `limit` events, newest first.
  std::vector<StoredEvent> Latest(int limit) const;
  // Written and not yet written drops of `reason`.
  std::int64_t DroppedCount(DropReason reason) const;
  // Latest(limit) as a text table with a header line, then one line with
  // every dropped count ("dropped: bad_zlib=1 too_large=0 ...").
  std::string ListLatest(int limit) const;

  // The reason's name as stored and listed ("bad_zlib").
  static std::string_view ReasonName(DropReason reason);

 private:
  static constexpr std::size_t kReasonCount = 8;
  struct Statements;
  EventStore(sqlite3* database, std::unique_ptr<Statements> statements, int keepEvents);

  bool Insert(const NewEvent& event);
  bool WriteDropped(const std::array<std::int64_t, kReasonCount>& counts);
  std::array<std::int64_t, kReasonCount> TakeUnwrittenDrops();
  void RestoreUnwrittenDrops(const std::array<std::int64_t, kReasonCount>& counts);

  mutable std::mutex mutex_;  // guards the connection and its statements
  sqlite3* database_;
  std::unique_ptr<Statements> statements_;
  const int keepEvents_;
  std::array<std::atomic<std::int64_t>, kReasonCount> unwritten_{};
};

}  // namespace services
