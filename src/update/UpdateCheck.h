#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "HttpRequests.h"
#include "UpdatePaths.h"
#include "WindowTypes.h"

namespace update {

// The version check at start, off the UI thread: fetches the published
// version and, when it is another one, finds out whether this install can
// replace itself. The answer runs on the notify window's thread.
//
//   check_.Start(config::HomeHost(), UpdatePaths(os::ExecutableFolder()), Handle(),
//                [this](const UpdateCheck::Result& result) { OnVersionChecked(result); });
//
// Start: any one thread; the object cancels the request and joins its
// thread when it goes away.
class UpdateCheck {
 public:
  struct Result {
    enum class Kind {
      kCurrent,               // the published version is ours
      kFailed,                // no version could be read: `detail` says why
      kLeftToPackageManager,  // another version, but this install cannot replace itself: `detail` says why
      kUpdate,                // another version, and this install can take it
    };
    Kind kind = Kind::kFailed;
    std::string version;  // the published one, for the last two kinds
    std::string detail;
  };
  using ResultHandler = std::function<void(const Result& result)>;

  UpdateCheck() = default;
  ~UpdateCheck();
  UpdateCheck(const UpdateCheck&) = delete;
  UpdateCheck& operator=(const UpdateCheck&) = delete;

  // Starts the one check of this object; `onResult` is dropped unrun when
  // `notifyWindow` is gone by then.
  void Start(std::string homeHost, UpdatePaths paths, os::HWND notifyWindow, ResultHandler onResult);

  // The check itself, on the calling thread: blocks for the request
  // (bounded, or until `cancel` is set).
  static Result Run(const std::string& homeHost, const UpdatePaths& paths, const net::CancelFlag* cancel = nullptr);

 private:
  net::CancelFlag cancel_{false};
  std::thread thread_;
};

}  // namespace update
