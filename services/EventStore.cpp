/*
 * Keeps events and drop counts in two SQLite tables through one connection, whose prepared
 * statements are shared under one mutex. Open sets up the connection, the tables and the
 * statements; after that every write goes through AddBatch, which puts pending drop counts, new
 * events and the trimming of old ones into one transaction. CountDropped takes no lock: it adds to
 * atomic counters that AddBatch moves into the table, or puts back when the transaction fails.
 * DroppedCount adds both places together, so a drop shows before it is written.
 */
#include "EventStore.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace services {
namespace {

// WriteDropped and ListLatest walk this list, while TakeUnwrittenDrops empties the counters by
// index. A reason missing here would be zeroed and never stored, so a new enumerator has to go in
// here, in kReasonCount and in ReasonName.
constexpr std::array kReasons = {DropReason::kBadZlib,    DropReason::kTooLarge,   DropReason::kNotJson,
                                  DropReason::kNoStream,   DropReason::kUnreadable, DropReason::kQueueFull,
                                  DropReason::kStoreFailed, DropReason::kOverflow};

// WAL lets `emberwatch-services events` read while the server writes;
// synchronous=NORMAL keeps a commit from waiting on the disk (a power cut may
// lose the last events, a crash of the server does not). A cache of 16 MiB
// keeps the pages where events are added and where the oldest are deleted
// in memory (the default 2 MiB has SQLite read them back, batch after batch).
constexpr const char* kSchema =
    "PRAGMA journal_mode=WAL;"
    "PRAGMA synchronous=NORMAL;"
    "PRAGMA cache_size=-16384;"
    "CREATE TABLE IF NOT EXISTS events(id INTEGER PRIMARY KEY, received_ms INTEGER NOT NULL,"
    " route TEXT NOT NULL, stream TEXT NOT NULL, body TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS dropped(reason TEXT PRIMARY KEY, count INTEGER NOT NULL);";
constexpr const char* kInsertEvent = "INSERT INTO events(received_ms, route, stream, body) VALUES(?1, ?2, ?3, ?4)";
constexpr const char* kSelectLatest =
    "SELECT id, received_ms, route, stream, body FROM events ORDER BY id DESC LIMIT ?1";
// The oldest events past the newest ?1; ids only grow, as the newest is never deleted.
constexpr const char* kTrimEvents = "DELETE FROM events WHERE id <= (SELECT MAX(id) FROM events) - ?1";
// With 5 stored and 2 bound the row becomes 7; a reason without a row starts at 2.
constexpr const char* kCountDropped =
    "INSERT INTO dropped(reason, count) VALUES(?1, ?2) ON CONFLICT(reason) DO UPDATE SET count = count + ?2";
constexpr const char* kSelectDropped = "SELECT count FROM dropped WHERE reason = ?1";

struct StatementDeleter {
  void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementPtr = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

StatementPtr Prepare(sqlite3* database, const char* sql) {
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
  return StatementPtr(statement);
}

// Clears the statement's last run when the caller is done with it.
class StatementRun {
 public:
  explicit StatementRun(sqlite3_stmt* statement) : statement_(statement) {}
  // The reset lets the next caller bind and step the shared statement again, and ends a SELECT
  // left before its last row, as DroppedCount leaves its own.
  ~StatementRun() { sqlite3_reset(statement_); }
  StatementRun(const StatementRun&) = delete;
  StatementRun& operator=(const StatementRun&) = delete;

  void Bind(int index, std::string_view text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the view need not outlive this call.
    sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
  }
  void Bind(int index, std::int64_t number) { sqlite3_bind_int64(statement_, index, number); }
  // Steps once per call, so a loop over it goes row by row; an SQLite error ends that loop just as
  // the last row does.
  bool HasRow() { return sqlite3_step(statement_) == SQLITE_ROW; }
  bool IsDone() { return sqlite3_step(statement_) == SQLITE_DONE; }
  std::int64_t Number(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    // Fetched before its length is asked for, because the fetch may convert the value and
    // sqlite3_column_bytes then counts the converted text.
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    return text == nullptr ? std::string() : std::string(text, sqlite3_column_bytes(statement_, column));
  }

 private:
  sqlite3_stmt* statement_;
};

// "2024-05-01T12:00:00.123Z"; the bare number when the time has no calendar date.
std::string IsoUtc(std::int64_t ms) {
  // Division rounds toward zero, so times before 1970 need correcting: -1 ms gives millis 999 and
  // second -1, shown as 1969-12-31T23:59:59.999Z.
  const std::int64_t millis = (ms % 1000 + 1000) % 1000;
  const auto seconds = static_cast<std::time_t>(ms / 1000 - (ms % 1000 < 0 ? 1 : 0));
  std::tm parts{};
  char text[48];
  if (gmtime_r(&seconds, &parts) == nullptr) {
    return std::to_string(ms);
  }
  std::snprintf(text, sizeof(text), "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", parts.tm_year + 1900, parts.tm_mon + 1,
                parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec, static_cast<int>(millis));
  return text;
}

// The table's cells of one event, body last.
std::vector<std::string> Cells(const StoredEvent& event) {
  return {std::to_string(event.id), IsoUtc(event.receivedMs), event.route, event.stream, event.body};
}

// `rows` with every column but the last padded to its widest cell.
std::string AlignedTable(const std::vector<std::vector<std::string>>& rows) {
  // Needs at least one row, and none longer than the first; ListLatest's header row sees to both.
  std::vector<std::size_t> widths(rows.front().size(), 0);
  for (const auto& row : rows) {
    for (std::size_t column = 0; column < row.size(); ++column) {
      widths[column] = std::max(widths[column], row[column].size());
    }
  }
  std::string table;
  for (const auto& row : rows) {
    for (std::size_t column = 0; column + 1 < row.size(); ++column) {
      // In a column 5 wide, "udp" is followed by 2 + 2 = 4 spaces.
      table += row[column] + std::string(widths[column] - row[column].size() + 2, ' ');
    }
    table += row.back() + "\n";
  }
  return table;
}

// Commits when told, else rolls back when it goes.
class Transaction {
 public:
  // BEGIN IMMEDIATE takes the write lock at once, so waiting for another connection, and giving up
  // on it, happens before any row is written.
  explicit Transaction(sqlite3* database)
      : database_(database), isOpen_(sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK) {}
  ~Transaction() {
    if (isOpen_) {
      sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;

  bool IsOpen() const { return isOpen_; }
  bool Commit() {
    // A failed COMMIT leaves isOpen_ set, so the destructor still rolls back.
    if (!isOpen_ || sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      return false;
    }
    isOpen_ = false;
    return true;
  }

 private:
  sqlite3* database_;
  bool isOpen_;
};

std::size_t IndexOf(DropReason reason) { return static_cast<std::size_t>(reason); }

}  // namespace

struct EventStore::Statements {
  StatementPtr insertEvent;
  StatementPtr trimEvents;
  StatementPtr selectLatest;
  StatementPtr countDropped;
  StatementPtr selectDropped;
};

std::unique_ptr<EventStore> EventStore::Open(const std::filesystem::path& file, std::string& error,
                                             int keepEvents) {
  sqlite3* database = nullptr;
  const int opened = sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  auto statements = std::make_unique<Statements>();
  // The timeout comes first so that the schema statements already wait for another process holding
  // the file.
  if (opened == SQLITE_OK && sqlite3_busy_timeout(database, kBusyTimeoutMs) == SQLITE_OK &&
      sqlite3_exec(database, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK) {
    *statements = {Prepare(database, kInsertEvent), Prepare(database, kTrimEvents), Prepare(database, kSelectLatest),
                   Prepare(database, kCountDropped), Prepare(database, kSelectDropped)};
    // CREATE TABLE IF NOT EXISTS accepts any table of that name; one with other columns shows up
    // here, as a statement that could not be prepared.
    if (statements->insertEvent && statements->trimEvents && statements->selectLatest && statements->countDropped &&
        statements->selectDropped) {
      return std::unique_ptr<EventStore>(new EventStore(database, std::move(statements), keepEvents));
    }
  }
  // The message belongs to the connection, so it is copied before the close. A failed open usually
  // still leaves a handle to close; null means there was no memory for one.
  error = "cannot open the event store " + file.string() + ": " +
          (database != nullptr ? sqlite3_errmsg(database) : "out of memory");
  statements.reset();
  sqlite3_close(database);
  return nullptr;
}

EventStore::EventStore(sqlite3* database, std::unique_ptr<Statements> statements, int keepEvents)
    : database_(database), statements_(std::move(statements)), keepEvents_(keepEvents) {}

EventStore::~EventStore() {
  FlushDropped();
  statements_.reset();  // finalised before the connection can close
  sqlite3_close(database_);
}

bool EventStore::Add(std::int64_t receivedMs, std::string_view route, std::string_view stream,
                     std::string_view body) {
  return AddBatch({{receivedMs, std::string(route), std::string(stream), std::string(body)}});
}

bool EventStore::AddBatch(const std::vector<NewEvent>& events) {
  // Taken under the lock, so DroppedCount never sees them neither unwritten nor written.
  std::lock_guard lock(mutex_);
  const auto drops = TakeUnwrittenDrops();
  // An empty call with no pending drops succeeds without a transaction, which keeps EventWriter's
  // idle rounds off the database.
  if (events.empty() && drops == decltype(drops){}) {
    return true;
  }
  // Declared after the lock, so a rollback finishes before another thread can use the connection.
  Transaction transaction(database_);
  bool isWritten = transaction.IsOpen() && WriteDropped(drops);
  for (auto event = events.begin(); isWritten && event != events.end(); ++event) {
    isWritten = Insert(*event);
  }
  if (isWritten && !events.empty()) {
    // With keepEvents_ at 50000 and a newest id of 50003, ids up to 3 go. Sharing the inserts'
    // transaction, a failed trim undoes them too.
    StatementRun trim(statements_->trimEvents.get());
    trim.Bind(1, std::int64_t{keepEvents_});
    isWritten = trim.IsDone();
  }
  isWritten = isWritten && transaction.Commit();
  if (!isWritten) {
    // The rollback removes the counts from the table, so they return to memory for the next
    // attempt.
    RestoreUnwrittenDrops(drops);
  }
  return isWritten;
}

void EventStore::CountDropped(DropReason reason, std::int64_t count) { unwritten_[IndexOf(reason)] += count; }

bool EventStore::FlushDropped() { return AddBatch({}); }

bool EventStore::Insert(const NewEvent& event) {
  StatementRun insert(statements_->insertEvent.get());
  insert.Bind(1, event.receivedMs);
  insert.Bind(2, event.route);
  insert.Bind(3, event.stream);
  insert.Bind(4, event.body);
  return insert.IsDone();
}

bool EventStore::WriteDropped(const std::array<std::int64_t, kReasonCount>& counts) {
  for (const DropReason reason : kReasons) {
    if (counts[IndexOf(reason)] == 0) {
      continue;
    }
    StatementRun count(statements_->countDropped.get());
    count.Bind(1, ReasonName(reason));
    count.Bind(2, counts[IndexOf(reason)]);
    if (!count.IsDone()) {
      return false;
    }
  }
  return true;
}

std::array<std::int64_t, EventStore::kReasonCount> EventStore::TakeUnwrittenDrops() {
  std::array<std::int64_t, kReasonCount> counts{};
  for (std::size_t i = 0; i < kReasonCount; ++i) {
    // Reading and zeroing in one atomic step loses no drop that CountDropped adds meanwhile; it
    // stays for the next write.
    counts[i] = unwritten_[i].exchange(0);
  }
  return counts;
}

void EventStore::RestoreUnwrittenDrops(const std::array<std::int64_t, kReasonCount>& counts) {
  for (std::size_t i = 0; i < kReasonCount; ++i) {
    // Added rather than assigned, since new drops may have been counted since the take.
    unwritten_[i] += counts[i];
  }
}

std::vector<StoredEvent> EventStore::Latest(int limit) const {
  std::lock_guard lock(mutex_);
  StatementRun select(statements_->selectLatest.get());
  // SQLite reads a negative LIMIT as no limit, so it is raised to 0, which yields no events.
  select.Bind(1, std::int64_t{std::max(limit, 0)});
  std::vector<StoredEvent> events;
  while (select.HasRow()) {
    events.push_back({select.Number(0), select.Number(1), select.Text(2), select.Text(3), select.Text(4)});
  }
  return events;
}

std::int64_t EventStore::DroppedCount(DropReason reason) const {
  std::lock_guard lock(mutex_);
  const std::int64_t unwritten = unwritten_[IndexOf(reason)];
  StatementRun select(statements_->selectDropped.get());
  select.Bind(1, ReasonName(reason));
  return unwritten + (select.HasRow() ? select.Number(0) : 0);
}

// Latest and each DroppedCount lock the mutex for themselves, so it must not be held here; the
// counts may be newer than the table above them.
std::string EventStore::ListLatest(int limit) const {
  std::vector<std::vector<std::string>> rows = {{"id", "received (UTC)", "route", "stream", "body"}};
  for (const StoredEvent& event : Latest(limit)) {
    rows.push_back(Cells(event));
  }
  std::string text = AlignedTable(rows) + "dropped:";
  for (const DropReason reason : kReasons) {
    text += " " + std::string(ReasonName(reason)) + "=" + std::to_string(DroppedCount(reason));
  }
  return text + "\n";
}

// These names are the primary keys of the dropped table: renaming one would start a new row and
// leave the old count unread.
std::string_view EventStore::ReasonName(DropReason reason) {
  switch (reason) {
    case DropReason::kBadZlib:
      return "bad_zlib";
    case DropReason::kTooLarge:
      return "too_large";
    case DropReason::kNotJson:
      return "not_json";
    case DropReason::kNoStream:
      return "no_stream";
    case DropReason::kUnreadable:
      return "unreadable";
    case DropReason::kQueueFull:
      return "queue_full";
    case DropReason::kStoreFailed:
      return "store_failed";
    case DropReason::kOverflow:
      return "receive_overflow";
  }
  return "unknown";
}

}  // namespace services
