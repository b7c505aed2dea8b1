#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "TempDir.h"

namespace testing_support {

// A Wine prefix of the test's own, for the life of the object: a copy of a
// prefix made once beforehand (wineboot takes seconds; the copy links the
// files and copies the registry, which Wine rewrites). Its processes share
// one wineserver that no other test's do; the destructor ends them all.
// Wine runs quietly: no debugging output, and neither Mono nor Gecko, so it
// asks for no download.
class WinePrefix {
 public:
  explicit WinePrefix(const std::filesystem::path& made);
  ~WinePrefix();
  WinePrefix(const WinePrefix&) = delete;
  WinePrefix& operator=(const WinePrefix&) = delete;

  // Whether the copy was made.
  bool IsReady() const { return isReady_; }
  // "NAME=value" settings that run a Wine program in this prefix.
  std::vector<std::string> Environment() const;
  // Makes a fresh prefix at `folder`; whether that worked.
  static bool Make(const std::filesystem::path& folder);

 private:
  TempDir folder_;
  std::filesystem::path path_;
  bool isReady_ = false;
};

}  // namespace testing_support
