#pragma once

#include <sqlite3.h>

#include <filesystem>

namespace services {

// Another connection to an SQLite file holding its write lock, as a second
// process writing to it would, until Release or destruction.
class HeldDatabase {
 public:
  explicit HeldDatabase(const std::filesystem::path& file) {
    isHeld_ = sqlite3_open(file.c_str(), &database_) == SQLITE_OK &&
              sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~HeldDatabase() {
    Release();
    sqlite3_close(database_);
  }
  HeldDatabase(const HeldDatabase&) = delete;
  HeldDatabase& operator=(const HeldDatabase&) = delete;

  bool IsHeld() const { return isHeld_; }
  void Release() {
    if (isHeld_) {
      sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
      isHeld_ = false;
    }
  }

 private:
  sqlite3* database_ = nullptr;
  bool isHeld_ = false;
};

}  // namespace services
