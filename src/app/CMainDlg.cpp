#include "CMainDlg.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>

#include "DesktopWindows.h"
#include "DiabloIVDataManager.h"
#include "EventTrayNotify.h"
#include "NamedIds.h"
#include "SMenu.h"
#include "TerminationWatch.h"
#include "TextConversion.h"
#include "Translation.h"
#include "WindowApi.h"

namespace app {

namespace {

constexpr std::uint32_t kOverlayStyle = 0x02010000;
constexpr int kOverlayWidth = 560;
constexpr int kOverlayHeight = 125;
// The tray menu's items.
constexpr os::WPARAM kOpenMainWindow = 1;
constexpr os::WPARAM kExit = 2;
// The soonest event's page, as the hotkey brings it, and the hotkey's name
// below it (an item that cannot be chosen).
constexpr os::WPARAM kShowSoonestPage = 3;
constexpr int kHotkeyItem = 4;
constexpr const char* kHotkeyOff = "快捷键关闭";
constexpr const char* kHotkeyHint = "游戏中按 %s 打开事件页面";
constexpr std::size_t kHintSize = 256;
// Its switch for starting with the session.
constexpr int kStartAtLogin = 21;
// Its reminder submenu: one radio item per lead time (0: no reminders).
struct LeadChoice {
  int item;
  std::int32_t minutes;
};
constexpr std::array<LeadChoice, 4> kLeadChoices{{{11, 0}, {12, 1}, {13, 5}, {14, 10}}};
constexpr std::uintptr_t kReminderTimer = 1;
constexpr unsigned int kReminderIntervalMs = 1000;
// How notifications name the program.
constexpr char kNotifyingName[] = "Emberwatch";

const LeadChoice* LeadChoiceOf(os::WPARAM item) {
  const auto* found = std::find_if(kLeadChoices.begin(), kLeadChoices.end(), [item](const LeadChoice& choice) {
    return static_cast<os::WPARAM>(choice.item) == item;
  });
  return found != kLeadChoices.end() ? found : nullptr;
}

// Marks the lead time in use among the submenu's radio items.
void MarkLeadTime(toolkit::SMenu& menu, std::int32_t minutes) {
  const auto* found = std::find_if(kLeadChoices.begin(), kLeadChoices.end(),
                                   [minutes](const LeadChoice& choice) { return choice.minutes == minutes; });
  if (found != kLeadChoices.end()) {
    menu.CheckMenuRadioItem(kLeadChoices.front().item, kLeadChoices.back().item, found->item);
  }
}

data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

// The hotkey's keys as the player set them; empty when it is off.
std::string HotkeyName() { return os::WideToUtf8(Manager().GetHotkey()); }

}  // namespace

CMainDlg::CMainDlg()
    : SHostWnd("LAYOUT:XML_MAINWND"),
      notifier_(kNotifyingName, [](std::string_view line) { Manager().GetLog().Write(line); }),
      reminder_(clock_, [this](os::DesktopNotification reminder) { notifier_.Show(std::move(reminder)); }) {
  MapCommand("btn_min", [this] { ShowWindow(os::SW_HIDE); });
  MapCommand("btn_close", [this] { OnClose(); });
}

CMainDlg::~CMainDlg() = default;

bool CMainDlg::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM, os::LRESULT& result) {
  result = 0;
  switch (message) {
    case os::WM_INITDIALOG:
      OnInitDialog();
      return true;
    case os::WM_COMMAND:
      OnCommand(wParam);
      return true;
    case os::WM_TIMER:
      if (wParam != kReminderTimer) {
        return false;
      }
      CheckReminders();
      return true;
    default:
      return false;
  }
}

void CMainDlg::OnInitDialog() {
  overlay_ = std::make_unique<ui::EmberwatchMainDlg>();
  overlay_->Create(0, kOverlayStyle, os::WS_EX_TOPMOST, 0, 0, kOverlayWidth, kOverlayHeight);
  overlay_->ShowWindow(os::SW_HIDE);
  os::SendMessage(overlay_->Handle(), os::WM_INITDIALOG, 0, 0);
  ShowHotkeyHint();
  if (toolkit::SWindow* tray = GetRoot() != nullptr ? GetRoot()->FindChildByID(kTrayIconId) : nullptr) {
    tray->SubscribeEvent(controls::kEventTrayNotify,
                         [this](toolkit::EventArgs& event) { return OnTrayNotify(event); });
  }
  // Reminders come minutes ahead: a look a second late changes nothing,
  // and it rides on the bar's once-a-second refresh instead of waking the
  // thread on its own.
  SetCoalescableTimer(kReminderTimer, kReminderIntervalMs, kReminderIntervalMs);
}

// The close path: the window (and with it the tray icon) and the bar go, and
// the process ends at once: within the bound, also when the X server stalls.
void CMainDlg::OnClose() {
  TerminationWatch::ArmExitDeadline();
  DestroyWindow();
  if (overlay_) {
    overlay_->ShowWindow(os::SW_HIDE);
    overlay_.reset();
  }
  std::exit(0);
}

void CMainDlg::ShowHotkeyHint() {
  toolkit::SWindow* hint = FindChildByName("txt_hotkey");
  const std::string keys = HotkeyName();
  if (hint == nullptr || keys.empty()) {
    return;
  }
  char text[kHintSize];
  std::snprintf(text, sizeof text, os::Translate(kHotkeyHint).c_str(), keys.c_str());
  hint->SetWindowText(os::Utf8ToWide(text));
}

bool CMainDlg::OnTrayNotify(toolkit::EventArgs& event) {
  const auto& notice = static_cast<const controls::EventTrayNotify&>(event);
  if (notice.lParam == os::WM_LBUTTONDOWN) {
    if (IsHiddenOrMinimised()) {
      ShowWindow(os::SW_RESTORE);
    }
  } else if (notice.lParam == os::WM_RBUTTONDOWN) {
    ShowTrayMenu();
  }
  return true;
}

void CMainDlg::ShowTrayMenu() {
  toolkit::SMenu menu;
  if (!menu.LoadMenu("SMENU:menu_tray")) {
    return;
  }
  MarkLeadTime(menu, Manager().GetRemindMinutes());
  const std::string keys = HotkeyName();
  menu.SetMenuItemText(kHotkeyItem, keys.empty() ? os::Translate(kHotkeyOff) : keys);
  menu.CheckMenuItem(kStartAtLogin, autostart_.IsEnabled());
  os::POINT cursor;
  const auto desktop = os::DesktopWindows::Open();
  if (!desktop || !desktop->GetCursorPos(cursor)) {
    return;
  }
  desktop->SetForegroundWindow(Handle());
  menu.TrackPopupMenu(0, cursor.x, cursor.y, Handle(), GetScale().Percent());
}

void CMainDlg::OnCommand(os::WPARAM wParam) {
  if ((wParam >> 16) != 0) {
    return;
  }
  if (wParam == kOpenMainWindow) {
    ShowWindow(os::SW_RESTORE);
  } else if (wParam == kShowSoonestPage) {
    if (overlay_) {
      overlay_->ShowSoonestPage();
    }
  } else if (wParam == kExit) {
    os::PostMessage(Handle(), os::WM_CLOSE, 0, 0);
  } else if (wParam == kStartAtLogin) {
    ToggleStartAtLogin();
  } else if (const LeadChoice* choice = LeadChoiceOf(wParam)) {
    Manager().SetRemindMinutes(choice->minutes);
  }
}

void CMainDlg::ToggleStartAtLogin() {
  const bool isEnabled = autostart_.IsEnabled();
  if (!(isEnabled ? autostart_.Disable() : autostart_.Enable())) {
    Manager().GetLog().Write("the session's start entry " + autostart_.File().string() + " cannot be " +
                             (isEnabled ? "removed" : "written"));
  }
}

void CMainDlg::CheckReminders() {
  const data::DiabloIVDataManager& manager = Manager();
  ui::WatchedSet watched{};
  for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
    watched[data::IndexOf(info.event)] = manager.GetWatchOption(info.event) != 0;
  }
  reminder_.Check(manager.GetScheduleSnapshot(), watched, manager.GetRemindMinutes());
}

bool CMainDlg::IsHiddenOrMinimised() const {
  if (!IsWindowVisible()) {
    return true;
  }
  const auto desktop = os::DesktopWindows::Open();
  return desktop && desktop->IsIconic(Handle());
}

}  // namespace app
