#include "EventStore.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "HeldDatabase.h"
#include "TempDir.h"

namespace services {
namespace {

// 2024-05-01T12:00:00.000Z
constexpr std::int64_t kMay1Noon = 1714564800000;

std::unique_ptr<EventStore> OpenOrFail(const std::filesystem::path& file) {
  std::string error;
  std::unique_ptr<EventStore> store = EventStore::Open(file, error);
  EXPECT_TRUE(store) << error;
  EXPECT_EQ(error, "");
  return store;
}

// The rows of one SQL query on `file` read with SQLite directly, each row's
// columns joined by '|'.
std::vector<std::string> Query(const std::filesystem::path& file, const std::string& sql) {
  sqlite3* database = nullptr;
  std::vector<std::string> rows;
  EXPECT_EQ(sqlite3_open_v2(file.c_str(), &database, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
  sqlite3_stmt* statement = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(database, sql.c_str(), -1, &statement, nullptr), SQLITE_OK) << sqlite3_errmsg(database);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    std::string row;
    for (int column = 0; column < sqlite3_column_count(statement); ++column) {
      const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
      row += (column == 0 ? "" : "|") + std::string(text == nullptr ? "NULL" : text);
    }
    rows.push_back(row);
  }
  sqlite3_finalize(statement);
  sqlite3_close(database);
  return rows;
}

class EventStoreTest : public ::testing::Test {
 protected:
  testing_support::TempDir dir_;
  std::filesystem::path file_ = dir_ / EventStore::kFileName;
};

TEST_F(EventStoreTest, CreatesTheTablesInWalMode) {
  ASSERT_TRUE(OpenOrFail(file_));

  EXPECT_EQ(Query(file_, "PRAGMA journal_mode"), std::vector<std::string>{"wal"});
  EXPECT_EQ(Query(file_, "SELECT name, type, pk FROM pragma_table_info('events')"),
            (std::vector<std::string>{"id|INTEGER|1", "received_ms|INTEGER|0", "route|TEXT|0", "stream|TEXT|0",
                                      "body|TEXT|0"}));
  EXPECT_EQ(Query(file_, "SELECT name, type, pk FROM pragma_table_info('dropped')"),
            (std::vector<std::string>{"reason|TEXT|1", "count|INTEGER|0"}));
}

TEST_F(EventStoreTest, EventsAndDropCountsSurviveReopening) {
  {
    const auto store = OpenOrFail(file_);
    ASSERT_TRUE(store->Add(kMay1Noon, "udp", "gearloft_track", R"({"_x":"gearloft_track","a":1})"));
    ASSERT_TRUE(store->Add(kMay1Noon + 1, "https", "gearloft_event_track", R"({"b":2})"));
    store->CountDropped(DropReason::kBadZlib);
    store->CountDropped(DropReason::kTooLarge);
    store->CountDropped(DropReason::kTooLarge);
  }
  const auto reopened = OpenOrFail(file_);

  EXPECT_EQ(reopened->Latest(10), (std::vector<StoredEvent>{
                                      {2, kMay1Noon + 1, "https", "gearloft_event_track", R"({"b":2})"},
                                      {1, kMay1Noon, "udp", "gearloft_track", R"({"_x":"gearloft_track","a":1})"},
                                  }));
  EXPECT_EQ(reopened->DroppedCount(DropReason::kBadZlib), 1);
  EXPECT_EQ(reopened->DroppedCount(DropReason::kTooLarge), 2);
  EXPECT_EQ(reopened->DroppedCount(DropReason::kNotJson), 0);
}

TEST_F(EventStoreTest, LatestIsNewestFirstUpToTheLimit) {
  const auto store = OpenOrFail(file_);
  for (int i = 0; i < 5; ++i) {
    ASSERT_TRUE(store->Add(kMay1Noon + i, "udp", "s", std::to_string(i)));
  }

  std::vector<std::string> bodies;
  for (const StoredEvent& event : store->Latest(3)) {
    bodies.push_back(event.body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"4", "3", "2"}));
  EXPECT_TRUE(store->Latest(0).empty());
  EXPECT_TRUE(store->Latest(-1).empty());
}

TEST_F(EventStoreTest, ListsTheLatestAsATableThenTheDropCounts) {
  const auto store = OpenOrFail(file_);
  ASSERT_TRUE(store->Add(kMay1Noon + 7, "udp", "gearloft_track", R"({"_x":"gearloft_track"})"));
  ASSERT_TRUE(store->Add(kMay1Noon + 86'400'000 + 123, "https", "s", "{}"));
  ASSERT_TRUE(store->Add(-1, "udp", "old", "{}"));
  store->CountDropped(DropReason::kNotJson);
  store->CountDropped(DropReason::kUnreadable);

  EXPECT_EQ(store->ListLatest(2),
            "id  received (UTC)            route  stream  body\n"
            "3   1969-12-31T23:59:59.999Z  udp    old     {}\n"
            "2   2024-05-02T12:00:00.123Z  https  s       {}\n"
            "dropped: bad_zlib=0 too_large=0 not_json=1 no_stream=0 unreadable=1 queue_full=0 store_failed=0 "
            "receive_overflow=0\n");
  EXPECT_EQ(OpenOrFail(dir_ / "empty.sqlite")->ListLatest(20),
            "id  received (UTC)  route  stream  body\n"
            "dropped: bad_zlib=0 too_large=0 not_json=0 no_stream=0 unreadable=0 queue_full=0 store_failed=0 "
            "receive_overflow=0\n");
}

TEST_F(EventStoreTest, StoresSqlLookingTextVerbatim) {
  const std::string stream = "x'); DROP TABLE events; --";
  const std::string body = R"({"a":"'; DELETE FROM dropped; SELECT '\"",  "b":"?1 %s \\0"})";
  {
    const auto store = OpenOrFail(file_);
    store->CountDropped(DropReason::kNoStream);
    ASSERT_TRUE(store->Add(kMay1Noon, "udp'--", stream, body));
  }
  const auto reopened = OpenOrFail(file_);

  EXPECT_EQ(reopened->Latest(1), (std::vector<StoredEvent>{{1, kMay1Noon, "udp'--", stream, body}}));
  EXPECT_EQ(reopened->DroppedCount(DropReason::kNoStream), 1);
}

TEST_F(EventStoreTest, WritersOnManyThreadsLoseNothing) {
  constexpr int kThreads = 4;
  constexpr int kEach = 50;
  const auto store = OpenOrFail(file_);

  std::vector<std::thread> writers;
  for (int t = 0; t < kThreads; ++t) {
    writers.emplace_back([&store, t] {
      for (int i = 0; i < kEach; ++i) {
        store->Add(kMay1Noon, "udp", "s", std::to_string(t * kEach + i));
        store->CountDropped(DropReason::kNotJson);
      }
    });
  }
  for (std::thread& writer : writers) {
    writer.join();
  }

  EXPECT_EQ(store->Latest(1000).size(), std::size_t{kThreads * kEach});
  EXPECT_EQ(store->DroppedCount(DropReason::kNotJson), kThreads * kEach);
}

// As `emberwatch-services events` does while the server runs.
TEST_F(EventStoreTest, ASecondConnectionReadsWhileTheFirstWrites) {
  const auto server = OpenOrFail(file_);
  ASSERT_TRUE(server->Add(kMay1Noon, "udp", "s", "{}"));
  const auto lister = OpenOrFail(file_);

  ASSERT_TRUE(server->Add(kMay1Noon + 1, "https", "s", "{}"));
  server->CountDropped(DropReason::kBadZlib);
  ASSERT_TRUE(server->FlushDropped());

  EXPECT_EQ(lister->Latest(10).size(), 2u);
  EXPECT_EQ(lister->DroppedCount(DropReason::kBadZlib), 1);
}

TEST_F(EventStoreTest, RefusesWhatIsNoEventStoreWithOneLine) {
  std::ofstream(dir_ / "text.sqlite") << "not the bytes of a database, but long enough for its header to be read\n";
  std::filesystem::create_directory(dir_ / "folder");
  {
    const auto other = OpenOrFail(dir_ / "other.sqlite");
  }
  sqlite3* database = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "other.sqlite").c_str(), &database), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(database, "DROP TABLE events; CREATE TABLE events(x)", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(database);

  for (const char* name : {"text.sqlite", "folder", "missing/events.sqlite", "other.sqlite"}) {
    std::string error;
    EXPECT_EQ(EventStore::Open(dir_ / name, error), nullptr) << name;
    EXPECT_EQ(error.rfind("cannot open the event store " + (dir_ / name).string() + ": ", 0), 0u) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

TEST_F(EventStoreTest, KeepsTheNewestEventsUpToItsLimitOldestDeletedFirst) {
  constexpr int kKeep = 3;
  std::string error;
  const auto store = EventStore::Open(file_, error, kKeep);
  ASSERT_TRUE(store) << error;
  for (int i = 1; i <= 5; ++i) {
    ASSERT_TRUE(store->Add(kMay1Noon + i, "udp", "s", std::to_string(i)));
  }
  ASSERT_TRUE(store->AddBatch({{kMay1Noon, "udp", "s", "6"}, {kMay1Noon, "udp", "s", "7"}}));

  std::vector<std::string> bodies;
  for (const StoredEvent& event : store->Latest(100)) {
    bodies.push_back(event.body);
  }
  EXPECT_EQ(bodies, (std::vector<std::string>{"7", "6", "5"}));
  EXPECT_EQ(Query(file_, "SELECT COUNT(*) FROM events"), std::vector<std::string>{"3"});
}

TEST_F(EventStoreTest, KeepsDropCountsWhileAnotherConnectionHoldsTheDatabase) {
  const auto store = OpenOrFail(file_);
  HeldDatabase held(file_);
  ASSERT_TRUE(held.IsHeld());

  store->CountDropped(DropReason::kQueueFull, 3);
  EXPECT_FALSE(store->AddBatch({{kMay1Noon, "udp", "s", "{}"}}));
  EXPECT_FALSE(store->FlushDropped());
  EXPECT_EQ(store->DroppedCount(DropReason::kQueueFull), 3);

  held.Release();
  EXPECT_TRUE(store->FlushDropped());
  EXPECT_EQ(OpenOrFail(file_)->DroppedCount(DropReason::kQueueFull), 3);
  EXPECT_EQ(store->DroppedCount(DropReason::kQueueFull), 3);
  EXPECT_TRUE(store->Latest(10).empty());
}

}  // namespace
}  // namespace services
