#include "PrivateProfile.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <climits>
#include <ctime>
#include <clocale>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ReadFile.h"
#include "TempDir.h"
#include "WaitFor.h"

namespace os {
namespace {

namespace fs = std::filesystem;

using testing_support::ReadFile;

constexpr wchar_t kDefault[] = L"<default>";
constexpr std::size_t kBuffer = 1024;

void WriteBytes(const fs::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

mode_t ModeOf(const fs::path& file) {
  struct stat info {};
  EXPECT_EQ(stat(file.c_str(), &info), 0);
  return info.st_mode & 07777;
}

class PrivateProfileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr); }

  std::wstring Read(std::wstring_view section, std::wstring_view key) const {
    return GetPrivateProfileString(section, key, kDefault, kBuffer, file_);
  }

  testing_support::TempDir dir_;
  const fs::path file_ = dir_ / "config.ini";
};

// Written the way people edit settings files by hand.
const std::string kHandWritten =
    "\xEF\xBB\xBF; settings, edited by hand\r\n"
    "orphan=before any section\r\n"
    "\r\n"
    "  [Emberwatch]\r\n"
    "  Alpha = 80 \r\n"
    "helltide\t=\t0\r\n"
    "legion=1\r\n"
    "LEGION=0\r\n"
    "quoted=\"  spaced  \"\r\n"
    "single='x'\r\n"
    "lonequote=\"abc\r\n"
    "mixed=\"abc'\r\n"
    "bare\r\n"
    ";comment=5\r\n"
    "empty=\r\n"
    "equals=a=b\r\n"
    "\r\n"
    "[ report ] trailing text\r\n"
    "Key=1\r\n"
    "[EMBERWATCH]\r\n"
    "alpha=10\r\n"
    "onlyhere=x\r\n"
    "[\xE8\xAE\xBE\xE7\xBD\xAE]\r\n"                              // 设置
    "\xE8\xAF\xAD\xE8\xA8\x80=\xE4\xB8\xAD\xE6\x96\x87\r\n";  // 语言=中文

TEST_F(PrivateProfileTest, ReadsHandWrittenFile) {
  WriteBytes(file_, kHandWritten);
  const struct {
    std::wstring_view section;
    std::wstring_view key;
    std::wstring_view expected;
  } cases[] = {
      {L"emberwatch", L"alpha", L"80"},
      {L"EMBERWATCH", L"ALPHA", L"80"},
      {L" emberwatch\t", L"\talpha ", L"80"},
      {L"emberwatch", L"helltide", L"0"},
      {L"emberwatch", L"legion", L"1"},
      {L"emberwatch", L"quoted", L"  spaced  "},
      {L"emberwatch", L"single", L"x"},
      {L"emberwatch", L"lonequote", L"\"abc"},
      {L"emberwatch", L"mixed", L"\"abc'"},
      {L"emberwatch", L"bare", L""},
      {L"emberwatch", L"comment", kDefault},
      {L"emberwatch", L"empty", L""},
      {L"emberwatch", L"equals", L"a=b"},
      {L"emberwatch", L"onlyhere", kDefault},
      {L"emberwatch", L"key", kDefault},
      {L"emberwatch", L"orphan", kDefault},
      {L"", L"orphan", kDefault},
      {L"report", L"key", L"1"},
      {L"report", L"alpha", kDefault},
      {L"\u8BBE\u7F6E", L"\u8BED\u8A00", L"\u4E2D\u6587"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << std::wstring(c.section) << "] "
                                    << std::wstring(c.key));
    EXPECT_EQ(Read(c.section, c.key), c.expected);
  }
}

TEST_F(PrivateProfileTest, GivesDefaultsWhenMissing) {
  EXPECT_EQ(Read(L"emberwatch", L"alpha"), kDefault);  // no file
  EXPECT_EQ(GetPrivateProfileInt(L"emberwatch", L"alpha", 100, file_), 100);
  EXPECT_FALSE(fs::exists(file_));

  WriteBytes(file_, "[emberwatch]\nalpha=50\n");
  EXPECT_EQ(Read(L"report", L"alpha"), kDefault);
  EXPECT_EQ(GetPrivateProfileInt(L"report", L"alpha", 100, file_), 100);
  EXPECT_EQ(Read(L"emberwatch", L"lilith"), kDefault);
  EXPECT_EQ(GetPrivateProfileInt(L"emberwatch", L"lilith", 1, file_), 1);

  // A folder where the file should be reads as no file.
  fs::create_directory(dir_ / "folder.ini");
  EXPECT_EQ(GetPrivateProfileInt(L"emberwatch", L"alpha", 7, dir_ / "folder.ini"), 7);
}

TEST_F(PrivateProfileTest, CutsToBufferSize) {
  WriteBytes(file_, "[s]\nk=abcdef\n");
  const struct {
    std::wstring_view key;
    std::size_t bufferSize;
    std::wstring_view expected;
  } cases[] = {
      {L"k", 0, L""},       {L"k", 1, L""},           {L"k", 4, L"abc"},
      {L"k", 7, L"abcdef"}, {L"k", 100, L"abcdef"},   {L"missing", 0, L""},
      {L"missing", 4, L"<de"}, {L"missing", 100, kDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << std::wstring(c.key) << " " << c.bufferSize);
    EXPECT_EQ(GetPrivateProfileString(L"s", c.key, kDefault, c.bufferSize, file_), c.expected);
  }
}

TEST_F(PrivateProfileTest, ParsesIntegers) {
  const struct {
    const char* text;
    int expected;
  } cases[] = {
      {" 42", 42},
      {"\" 42\"", 42},
      {"-7", -7},
      {"+5", 5},
      {"12abc", 12},
      {"abc", 0},
      {"- 5", 0},
      {"0x10", 0},
      {"", -1},
      {"2147483647", INT_MAX},
      {"2147483648", INT_MAX},
      {"-2147483648", INT_MIN},
      {"-2147483649", INT_MIN},
      {"99999999999999999999999", INT_MAX},
      {"-99999999999999999999999", INT_MIN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(file_, std::string("[s]\nk=") + c.text + "\n");
    EXPECT_EQ(GetPrivateProfileInt(L"s", L"k", -1, file_), c.expected);
  }
}

TEST_F(PrivateProfileTest, ReplacingKeepsEveryOtherByte) {
  WriteBytes(file_, kHandWritten);
  ASSERT_TRUE(WritePrivateProfileString(L"EMBERWATCH", L"alpha", L"55", file_));
  ASSERT_TRUE(WritePrivateProfileString(L"emberwatch", L"Legion", L" 7 ", file_));
  ASSERT_TRUE(WritePrivateProfileString(L"emberwatch", L"bare", L"now set", file_));

  std::string expected = kHandWritten;
  for (const auto& [from, to] : {std::pair{"  Alpha = 80 \r\n", "Alpha=55\r\n"},
                                 std::pair{"legion=1\r\n", "legion= 7 \r\n"},
                                 std::pair{"bare\r\n", "bare=now set\r\n"}}) {
    expected.replace(expected.find(from), std::string_view(from).size(), to);
  }
  EXPECT_EQ(ReadFile(file_), expected);
  EXPECT_EQ(GetPrivateProfileInt(L"emberwatch", L"legion", -1, file_), 7);
}

TEST_F(PrivateProfileTest, AddsKeyInsideItsSection) {
  WriteBytes(file_, "[a]\nx=1\n; about b\n\n[b]\ny=2\n");
  ASSERT_TRUE(WritePrivateProfileString(L"A", L"z", L"3", file_));
  EXPECT_EQ(ReadFile(file_), "[a]\nx=1\n; about b\nz=3\n\n[b]\ny=2\n");
  EXPECT_EQ(Read(L"a", L"z"), L"3");
  EXPECT_EQ(Read(L"b", L"z"), kDefault);
}

TEST_F(PrivateProfileTest, AppendsNewSection) {
  const struct {
    const char* before;
    const char* after;
  } cases[] = {
      {nullptr, "[new]\nk=v\n"},
      {"", "[new]\nk=v\n"},
      {"[a]\nx=1\n", "[a]\nx=1\n\n[new]\nk=v\n"},
      {"[a]\nx=1\n\n", "[a]\nx=1\n\n[new]\nk=v\n"},
      {"[a]\nx=1", "[a]\nx=1\n\n[new]\nk=v\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before ? c.before : "(no file)");
    fs::remove(file_);
    if (c.before) {
      WriteBytes(file_, c.before);
    }
    ASSERT_TRUE(WritePrivateProfileString(L"new", L"k", L"v", file_));
    EXPECT_EQ(ReadFile(file_), c.after);
  }
}

TEST_F(PrivateProfileTest, CrlfFileStaysCrlf) {
  WriteBytes(file_, "\xEF\xBB\xBF[a]\r\nx=1\r\n");
  ASSERT_TRUE(WritePrivateProfileString(L"a", L"y", L"2", file_));
  ASSERT_TRUE(WritePrivateProfileString(L"c", L"z", L"3", file_));
  ASSERT_TRUE(WritePrivateProfileString(L"a", L"x", L"4", file_));
  EXPECT_EQ(ReadFile(file_), "\xEF\xBB\xBF[a]\r\nx=4\r\ny=2\r\n\r\n[c]\r\nz=3\r\n");
}

TEST_F(PrivateProfileTest, RefusesTextTheFormatCannotHold) {
  const struct {
    std::wstring_view section;
    std::wstring_view key;
    std::wstring_view value;
  } cases[] = {
      {L"", L"k", L"v"},
      {L" \t", L"k", L"v"},
      {L"s", L"", L"v"},
      {L"s", L"  ", L"v"},
      {L"s\n", L"k", L"v"},
      {L"s\rt", L"k", L"v"},
      {std::wstring_view(L"s\0t", 3), L"k", L"v"},
      {L"a]b", L"k", L"v"},
      {L"s", L"k\nl", L"v"},
      {L"s", L"k\r", L"v"},
      {L"s", std::wstring_view(L"k\0", 2), L"v"},
      {L"s", L"k=l", L"v"},
      {L"s", L"[k", L"v"},
      {L"s", L" [k]", L"v"},
      {L"s", L"k", L"line\nbreak"},
      {L"s", L"k", L"line\rbreak"},
      {L"s", L"k", std::wstring_view(L"nul\0byte", 8)},
  };
  const std::string original = "[s]\r\nk = old\r\n";
  WriteBytes(file_, original);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "[" << std::wstring(c.section) << "] "
                                    << std::wstring(c.key));
    EXPECT_FALSE(WritePrivateProfileString(c.section, c.key, c.value, file_));
    EXPECT_EQ(ReadFile(file_), original);
  }
}

TEST_F(PrivateProfileTest, StoresEmptyValue) {
  ASSERT_TRUE(WritePrivateProfileString(L"emberwatch", L"user_position_data", L"", file_));
  EXPECT_EQ(Read(L"emberwatch", L"user_position_data"), L"");
  // An integer read of an empty value still gives the default.
  EXPECT_EQ(GetPrivateProfileInt(L"emberwatch", L"user_position_data", 9, file_), 9);
}

TEST_F(PrivateProfileTest, KeepsPermissionsOfExistingFile) {
  for (const mode_t mode : {0600, 0640, 0664, 0604}) {
    SCOPED_TRACE(mode);
    WriteBytes(file_, "[s]\nk=1\n");
    ASSERT_EQ(chmod(file_.c_str(), mode), 0);
    ASSERT_TRUE(WritePrivateProfileString(L"s", L"k", L"2", file_));
    EXPECT_EQ(ModeOf(file_), mode);
  }
}

TEST_F(PrivateProfileTest, NewFileFollowsUmask) {
  const mode_t mask = umask(027);
  ASSERT_TRUE(WritePrivateProfileString(L"s", L"k", L"1", file_));
  umask(mask);
  EXPECT_EQ(ModeOf(file_), 0640);
}

TEST_F(PrivateProfileTest, RefusesMissingFolderAndUnreadableFile) {
  const fs::path inMissingFolder = dir_ / "missing" / "config.ini";
  EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"v", inMissingFolder));
  EXPECT_FALSE(fs::exists(inMissingFolder.parent_path()));

  fs::create_directory(dir_ / "folder.ini");
  EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"v", dir_ / "folder.ini"));
  EXPECT_TRUE(fs::is_directory(dir_ / "folder.ini"));
}

TEST_F(PrivateProfileTest, RefusesOversizedFile) {
  constexpr std::size_t kLimit = 16 * 1024 * 1024;
  // Just below the limit: readable, but a write that would cross it is refused.
  std::string nearLimit = "[s]\nk=1\n;";
  nearLimit.resize(kLimit - 1, 'x');
  nearLimit += '\n';
  WriteBytes(file_, nearLimit);
  EXPECT_EQ(Read(L"s", L"k"), L"1");
  EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"12", file_));
  EXPECT_EQ(ReadFile(file_), nearLimit);

  nearLimit.back() = 'x';
  nearLimit += '\n';  // one byte over
  WriteBytes(file_, nearLimit);
  EXPECT_EQ(Read(L"s", L"k"), kDefault);
  EXPECT_FALSE(WritePrivateProfileString(L"s", L"k", L"2", file_));
  EXPECT_EQ(fs::file_size(file_), kLimit + 1);
}

TEST_F(PrivateProfileTest, AFileWithoutANameIsNeitherWrittenNorLocked) {
  const fs::path before = fs::current_path();
  fs::current_path(dir_.Path());
  EXPECT_FALSE(WritePrivateProfileString(L"emberwatch", L"alpha", L"10", fs::path()));
  EXPECT_FALSE(fs::exists(dir_ / ".lock"));
  EXPECT_TRUE(fs::is_empty(dir_.Path()));
  fs::current_path(before);
}

TEST_F(PrivateProfileTest, ConcurrentWritersKeepEveryKey) {
  constexpr int kThreads = 4;
  constexpr int kWrites = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      const std::wstring key = L"key" + std::to_wstring(t);
      for (int n = 0; n < kWrites; ++n) {
        EXPECT_TRUE(WritePrivateProfileString(L"report", key, std::to_wstring(n), file_));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  for (int t = 0; t < kThreads; ++t) {
    EXPECT_EQ(GetPrivateProfileInt(L"report", L"key" + std::to_wstring(t), -1, file_), kWrites - 1);
  }
}

// Two moments long past, for files that are not being written.
constexpr std::time_t kLastYear = 1735689600;   // 2025-01-01
constexpr std::time_t kYearBefore = 1704067200;  // 2024-01-01

void SetModified(const fs::path& file, std::time_t when) {
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
}

TEST_F(PrivateProfileTest, ReadsTheFileAgainOnlyWhenItChanged) {
  WriteBytes(file_, "[s]\nk=1\n");
  SetModified(file_, kLastYear);
  ASSERT_EQ(Read(L"s", L"k"), L"1");

  // Rewritten in place with its size and time kept: the file read before is
  // still served, so many keys cost one reading.
  WriteBytes(file_, "[s]\nk=2\n");
  SetModified(file_, kLastYear);
  EXPECT_EQ(Read(L"s", L"k"), L"1");

  SetModified(file_, kYearBefore);  // another time
  EXPECT_EQ(Read(L"s", L"k"), L"2");
  WriteBytes(file_, "[s]\nk=33\n");  // another size
  SetModified(file_, kYearBefore);
  EXPECT_EQ(Read(L"s", L"k"), L"33");
  WriteBytes(dir_ / "new.ini", "[s]\nk=44\n");  // another file in its place
  SetModified(dir_ / "new.ini", kYearBefore);
  fs::rename(dir_ / "new.ini", file_);
  EXPECT_EQ(Read(L"s", L"k"), L"44");
  ASSERT_TRUE(WritePrivateProfileString(L"s", L"k", L"55", file_));
  EXPECT_EQ(Read(L"s", L"k"), L"55");
}

TEST_F(PrivateProfileTest, LeftoverTemporaryFilesOfKilledWritersGo) {
  WriteBytes(file_, "[s]\nk=1\n");
  const std::vector<std::string> leftovers = {"config.ini.tmp-AbC123", "config.ini.tmp-000000",
                                              "config.ini.tmp-zzzzzz"};
  const std::vector<std::string> others = {"config.ini.lock",       "config.ini.backup",      "config.ini.tmp-AbC12",
                                           "config.ini.tmp-AbC1234", "other.ini.tmp-AbC123", "config.ini.tmp-a-c123",
                                           "config.ini.AbC123"};
  for (const std::string& name : leftovers) {
    WriteBytes(dir_ / name, "[s]\nk=partial");
  }
  for (const std::string& name : others) {
    WriteBytes(dir_ / name, "kept");
  }
  fs::create_directory(dir_ / "config.ini.folder");

  RemoveLeftoverProfileFiles(file_);

  for (const std::string& name : leftovers) {
    EXPECT_FALSE(fs::exists(dir_ / name)) << name;
  }
  for (const std::string& name : others) {
    EXPECT_TRUE(fs::exists(dir_ / name)) << name;
  }
  EXPECT_TRUE(fs::is_directory(dir_ / "config.ini.folder"));
  EXPECT_EQ(Read(L"s", L"k"), L"1");
}

TEST_F(PrivateProfileTest, WriterProcessesKeepEveryOnesKeys) {
  constexpr int kProcesses = 2;
  constexpr int kWrites = 300;
  std::vector<pid_t> writers;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (int n = 0; n < kWrites; ++n) {
        const std::wstring key = L"p" + std::to_wstring(p) + L"_" + std::to_wstring(n);
        if (!WritePrivateProfileString(L"report", key, std::to_wstring(n), file_)) {
          _exit(1);
        }
      }
      _exit(0);
    }
    writers.push_back(child);
  }
  for (const pid_t writer : writers) {
    int status = 0;
    ASSERT_EQ(waitpid(writer, &status, 0), writer);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }

  int kept = 0;
  for (int p = 0; p < kProcesses; ++p) {
    for (int n = 0; n < kWrites; ++n) {
      kept += GetPrivateProfileInt(L"report", L"p" + std::to_wstring(p) + L"_" + std::to_wstring(n), -1, file_) == n;
    }
  }
  EXPECT_EQ(kept, kProcesses * kWrites);
}

// Crash safety: a writer killed at any moment leaves a file holding one
// complete value it wrote.
class KilledWriterTest : public PrivateProfileTest {
 protected:
  static constexpr std::size_t kValueSize = 256 * 1024;

  static std::wstring Value(int n) {
    return std::wstring(kValueSize, static_cast<wchar_t>(L'a' + n % 26)) + L"#" + std::to_wstring(n);
  }

  // Forks a child that writes Value(1), Value(2), ... and reports each
  // finished write's number on a pipe.
  void StartWriter() {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    child_ = fork();
    ASSERT_GE(child_, 0);
    if (child_ == 0) {
      close(fds[0]);
      for (int n = 1;; ++n) {
        if (!WritePrivateProfileString(L"s", L"big", Value(n), file_) ||
            write(fds[1], &n, sizeof n) != sizeof n) {
          _exit(1);
        }
      }
    }
    close(fds[1]);
    reports_ = fds[0];
  }

  // Waits for the child's next report; false when it fails or goes silent.
  bool NextReport() {
    pollfd ready{reports_, POLLIN, 0};
    return poll(&ready, 1, 10000) == 1 && read(reports_, &reported_, sizeof reported_) == sizeof reported_;
  }

  // Kills the child, then takes the reports it sent meanwhile, so reported_
  // is the last write it finished.
  void KillWriter() {
    kill(child_, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(child_, &status, 0), child_);
    ASSERT_TRUE(WIFSIGNALED(status));
    while (read(reports_, &reported_, sizeof reported_) == sizeof reported_) {
    }
    close(reports_);
  }

  std::set<std::string> TemporaryFiles() const {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
      const std::string name = entry.path().filename().string();
      if (name != "config.ini") {
        EXPECT_TRUE(name.starts_with("config.ini.")) << name;
        names.insert(name);
      }
    }
    return names;
  }

  pid_t child_ = -1;
  int reports_ = -1;
  int reported_ = 0;
};

TEST_F(KilledWriterTest, LeavesOneCompleteValue) {
  enum class Moment { kAfterReports, kWhileTemporaryFileExists };
  const struct {
    Moment moment;
    int reports;
  } cases[] = {
      {Moment::kAfterReports, 1},
      {Moment::kAfterReports, 3},
      {Moment::kWhileTemporaryFileExists, 1},
      {Moment::kWhileTemporaryFileExists, 2},
      {Moment::kWhileTemporaryFileExists, 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << static_cast<int>(c.moment) << " after " << c.reports);
    ASSERT_TRUE(WritePrivateProfileString(L"s", L"keep", L"yes", file_));
    ASSERT_TRUE(WritePrivateProfileString(L"s", L"big", Value(0), file_));
    const std::set<std::string> leftovers = TemporaryFiles();

    StartWriter();
    for (int n = 0; n < c.reports; ++n) {
      ASSERT_TRUE(NextReport());
    }
    if (c.moment == Moment::kWhileTemporaryFileExists) {
      EXPECT_TRUE(testing_support::WaitFor([&] { return TemporaryFiles().size() > leftovers.size(); }));
    }
    KillWriter();

    const std::wstring value = GetPrivateProfileString(L"s", L"big", L"", kValueSize + 100, file_);
    EXPECT_TRUE(value == Value(reported_) || value == Value(reported_ + 1))
        << "size " << value.size() << " after " << reported_ << " reports";
    EXPECT_EQ(Read(L"s", L"keep"), L"yes");
    RemoveLeftoverProfileFiles(file_);
    EXPECT_EQ(TemporaryFiles(), std::set<std::string>{"config.ini.lock"});
  }
}

}  // namespace
}  // namespace os
