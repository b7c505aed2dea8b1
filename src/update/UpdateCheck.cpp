#include "UpdateCheck.h"

#include <optional>

#include "PackagedInstall.h"
#include "VersionCheck.h"
#include "WindowApi.h"

namespace update {

UpdateCheck::~UpdateCheck() {
  cancel_ = true;
  net::WakeTransfers();
  if (thread_.joinable()) {
    thread_.join();
  }
}

void UpdateCheck::Start(std::string homeHost, UpdatePaths paths, os::HWND notifyWindow, ResultHandler onResult) {
  thread_ = std::thread([this, homeHost = std::move(homeHost), paths = std::move(paths), notifyWindow,
                         onResult = std::move(onResult)] {
    Result result = Run(homeHost, paths, &cancel_);
    if (!cancel_) {
      os::PostTask(notifyWindow, [onResult, result = std::move(result)] { onResult(result); });
    }
  });
}

UpdateCheck::Result UpdateCheck::Run(const std::string& homeHost, const UpdatePaths& paths,
                                     const net::CancelFlag* cancel) {
  Result result;
  const std::optional<std::string> published = FetchRemoteVersion(homeHost, result.detail, cancel);
  if (!published) {
    return result;
  }
  result.version = *published;
  if (*published == kOwnVersion) {
    result.kind = Result::Kind::kCurrent;
  } else if (std::optional<std::string> reason = PackagedInstallReason(paths)) {
    result.kind = Result::Kind::kLeftToPackageManager;
    result.detail = std::move(*reason);
  } else {
    result.kind = Result::Kind::kUpdate;
  }
  return result;
}

}  // namespace update
