#include "ReportLog.h"

#include <cwchar>
#include <string_view>

#include "PrivateProfile.h"
#include "TextConversion.h"

namespace data {

namespace {

constexpr const wchar_t* kSection = L"report";
constexpr std::size_t kValueBufferSize = 255;

}  // namespace

bool ReportLog::IsUsableKey(const std::string& dayKey) {
  return dayKey.find_first_of(std::string_view("=[]\r\n\0", 6)) == std::string::npos;
}

std::int64_t ReportLog::LastReportTime(const std::string& dayKey) const {
  const std::wstring value =
      os::GetPrivateProfileString(kSection, os::AnsiToWide(dayKey), L"0", kValueBufferSize, file_);
  return std::wcstoll(value.c_str(), nullptr, 10);
}

void ReportLog::RecordReport(const std::string& dayKey, std::int64_t timeMs) const {
  if (!os::WritePrivateProfileString(kSection, os::AnsiToWide(dayKey), std::to_wstring(timeMs), file_) &&
      log_ != nullptr) {
    log_->Write("cannot save the report time of " + dayKey + " in " + file_.string());
  }
}

}  // namespace data
