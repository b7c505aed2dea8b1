#pragma once

#include <httplib.h>

#include <filesystem>
#include <string>

namespace services {

// A page host: serves the files of one folder of the web root under the URL
// prefix of the same name ("/tools/dist/" serves <root>/tools/dist/, its
// index.html for the bare prefix). Queries are ignored; paths that climb out
// of the folder, percent-encoded or not, are refused by httplib's mount point;
// byte ranges that overlap or are too many are refused with 416.
class PageHost {
 public:
  // `prefix` starts and ends with '/'.
  PageHost(std::filesystem::path root, std::string prefix);

  // Mounts the folder on `server` before it starts (and sets the server's
  // file request handler); false when the folder does not exist.
  bool Register(httplib::Server& server) const;

 private:
  std::filesystem::path root_;
  std::string prefix_;
};

}  // namespace services
