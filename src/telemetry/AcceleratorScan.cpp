#include "AcceleratorScan.h"

#include <algorithm>
#include <array>
#include <cwctype>
#include <string_view>

#include "ProcessSnapshot.h"

namespace telemetry {

namespace {

// Executable file names of accelerator programs, lower case, in the order
// they are tried against each process.
const std::array<std::wstring_view, 11>& AcceleratorNames() {
  static const std::array<std::wstring_view, 11> names = {
      L"uu.exe",             // NetEase UU
      L"xunyou.exe",         // Xunyou
      L"qqacc.exe",          // Tencent online game accelerator
      L"leigod.exe",         // Leigod
      L"qiyou.exe",          // Qiyou
      L"gearupbooster.exe",  // GearUP Booster
      L"exitlag.exe",        // ExitLag
      L"noping.exe",         // NoPing
      L"wtfast.exe",         // WTFast
      L"mudrun.exe",         // Mudfish
      L"lagofast.exe",       // LagoFast
  };
  return names;
}

std::wstring LowerCase(std::wstring text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch))); });
  return text;
}

}  // namespace

bool EnableDebugPrivilege() { return false; }

std::wstring ScanAccelerators() {
  const auto& names = AcceleratorNames();
  EnableDebugPrivilege();
  const auto processes = os::SnapshotProcesses();
  if (!processes) {
    return {};
  }
  for (const os::ProcessEntry& process : *processes) {
    const std::wstring exeFile = LowerCase(process.exeFile);
    const auto match = std::find(names.begin(), names.end(), exeFile);
    if (match != names.end()) {
      return std::wstring(*match);
    }
  }
  return {};
}

}  // namespace telemetry
