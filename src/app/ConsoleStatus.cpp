#include "ConsoleStatus.h"

#include "Countdown.h"
#include "TextConversion.h"
#include "WindowApi.h"

namespace app {

namespace {

constexpr std::uintptr_t kTickTimer = 1;
constexpr os::UINT kTickMs = 1000;

const char* LegionOrBossState(std::int32_t status) {
  switch (status) {
    case data::kEventUnderWay:
      return "under way";
    case data::kEventAnnounced:
      return "announced";
    default:
      return "quiet";
  }
}

std::string Countdown(std::int64_t leftTimeMs) { return os::WideToAnsi(data::FormatCountdown(leftTimeMs)); }

}  // namespace

ConsoleStatus::ConsoleStatus(data::DiabloIVDataManager& manager, std::FILE* out)
    : manager_(manager),
      out_(out),
      hwnd_(os::CreateMessageWindow(
          [this](os::HWND, os::UINT message, os::WPARAM, os::LPARAM) { return HandleMessage(message); })) {
  os::ShowWindow(hwnd_, os::SW_SHOW);
  os::SetTimer(hwnd_, kTickTimer, kTickMs);
}

ConsoleStatus::~ConsoleStatus() { os::DestroyWindow(hwnd_); }

os::LRESULT ConsoleStatus::HandleMessage(os::UINT message) {
  if (message == os::WM_TIMER) {
    manager_.TickSecond();
    manager_.AdjustInterval();
  } else if (message == data::UM_SCHEDULE_UPDATED) {
    Print();
  }
  return 0;
}

void ConsoleStatus::Print() {
  const data::ScheduleSnapshot s = manager_.GetScheduleSnapshot();
  std::fprintf(out_, "Helltide %s %s | Legion %s %s | World Boss %s %s | next poll in %d s\n",
               s.helltideActive ? "under way" : "quiet", Countdown(s.helltideLeftTime).c_str(),
               LegionOrBossState(s.legionStatus), Countdown(s.legionLeftTime).c_str(),
               LegionOrBossState(s.worldBossStatus), Countdown(s.worldBossLeftTime).c_str(),
               manager_.GetPollInterval() / 1000);
  std::fflush(out_);
}

}  // namespace app
