#include "StandInProgram.h"

#include <algorithm>

namespace web_test {

namespace {

constexpr const char* kFixtureReadBack = "value:";
constexpr const char* kReportPrefix = "SendDiabloIVReport:";
constexpr const char* kStoreMarksPrefix = "setDiabloIVLilisiCoordinate:";

}  // namespace

int StandInProgram::CountOf(const std::string& command) const {
  return static_cast<int>(std::count(commands.begin(), commands.end(), command));
}

bool StandInProgram::OnQuery(browser::CefRefPtr<browser::CefBrowser>, browser::CefRefPtr<browser::CefFrame>, std::int64_t,
                             const browser::CefString& request, bool,
                             browser::CefRefPtr<browser::CefMessageRouterBrowserSide::Callback> callback) {
  if (request.starts_with(kFixtureReadBack)) {
    return false;
  }
  commands.push_back(request);
  if (request == "GetDiabloIVData") {
    if (lastFetchStatus != 0) {
      callback->Failure(lastFetchStatus, eventDocument);
      return true;
    }
    callback->Success(eventDocument);
  } else if (request.starts_with(kReportPrefix)) {
    reports.push_back(request.substr(std::string(kReportPrefix).size()));
    callback->Success("");
  } else if (request == "getDiabloIVLilisiData") {
    callback->Success(altarDocument);
  } else if (request == "getDiabloIVLilisiCoordinate") {
    callback->Success(storedMarks);
  } else if (request.starts_with(kStoreMarksPrefix)) {
    storedMarks = request.substr(std::string(kStoreMarksPrefix).size());
    callback->Success("");
  } else {
    callback->Success("");
  }
  return true;
}

}  // namespace web_test
