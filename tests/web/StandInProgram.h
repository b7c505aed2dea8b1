#pragma once

#include <string>
#include <vector>

#include "CefMessageRouter.h"

namespace web_test {

// Answers the pages' commands the way the program's page-query handler
// does, from documents the test sets; every other query (the fixture's own
// read-backs among them) is left to the next handler. UI thread only.
class StandInProgram : public browser::CefMessageRouterBrowserSide::Handler {
 public:
  static constexpr const char* kNoLeftTimes = R"({"helltideLeftTime":-1,"legionLeftTime":-1,"worldBossLeftTime":-1})";

  // Answer to "GetDiabloIVData": the document, through the success callback
  // while lastFetchStatus is 0, else through the failure callback with it.
  std::string eventDocument = kNoLeftTimes;
  int lastFetchStatus = 0;
  // Answers to "getDiabloIVLilisiData" and "getDiabloIVLilisiCoordinate";
  // "setDiabloIVLilisiCoordinate:" replaces storedMarks.
  std::string altarDocument = "{}";
  std::string storedMarks = R"({"coordinate":[]})";
  // What followed "SendDiabloIVReport:", one entry per report.
  std::vector<std::string> reports;
  // Every command a page sent, in order.
  std::vector<std::string> commands;

  int CountOf(const std::string& command) const;

  bool OnQuery(browser::CefRefPtr<browser::CefBrowser> browser, browser::CefRefPtr<browser::CefFrame> frame, std::int64_t queryId,
               const browser::CefString& request, bool persistent,
               browser::CefRefPtr<browser::CefMessageRouterBrowserSide::Callback> callback) override;
};

}  // namespace web_test
