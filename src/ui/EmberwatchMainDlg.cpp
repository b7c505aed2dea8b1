#include "EmberwatchMainDlg.h"

#include <algorithm>
#include <cstdlib>
#include <tuple>

#include "AcceleratorScan.h"
#include "Config.h"
#include "Countdown.h"
#include "DiabloIVDataManager.h"
#include "DialogUpdate.h"
#include "EventCefQuery.h"
#include "ModulePath.h"
#include "PageQuery.h"
#include "PageReports.h"
#include "SApplication.h"
#include "TextConversion.h"
#include "Translation.h"
#include "UiMessages.h"
#include "WindowApi.h"

namespace ui {

// What one entry shows and reports.
namespace {

using namespace std::chrono_literals;

constexpr std::wstring_view kGameWindowClass = L"Diablo IV Main Window Class";
// The game's window as Steam's Proton (both strings of WM_CLASS) and Wine
// (the executable's name as the instance) show it.
constexpr const char* kKnownGameNames[] = {"steam_app_2344520", "diablo iv.exe"};
// The tracking thread's pace: twice a second, and almost at once while the
// player drags the game window.
constexpr auto kTrackingInterval = 500ms;
constexpr auto kDraggingInterval = 1ms;
// The status ticker: a timer of the bar's own, since everything it does
// (counting down, choosing the poll interval, showing the values) is quick
// and the count-downs are shown by the UI thread anyway.
constexpr std::uintptr_t kTickTimer = 1;
constexpr unsigned int kTickIntervalMs = 1000;
// Where the settings dialog sits relative to the bar.
constexpr int kDialogOffsetX = 25;
constexpr int kDialogOffsetY = 130;
constexpr int kDialogFirstY = 130;
constexpr std::uint32_t kDialogStyle = 0x02010000;
constexpr std::uint32_t kDialogExStyle = os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW;

// How a count-down predicted from the game's cadence is told apart.
constexpr const wchar_t* kPredictedMark = L"≈";
constexpr const wchar_t* kPredictedTip = L"（时间按游戏周期预测）";

constexpr const char* kOpenClass = "time_font_15_open";
constexpr const char* kClosedClass = "time_font_15";
constexpr std::int32_t kAnnounced = data::kEventAnnounced;

// The game window for which "web_diablo4_tools_show" was last requested.
std::atomic<os::HWND> lastShownGameWindow{0};

data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

// Whether a string of WM_CLASS is `lowerName` (lower case UTF-8) but for
// the case of its ASCII letters. Asked of every listed window at every
// scan, so ASCII text, the common case, is compared where it lies.
bool IsNamed(const std::wstring& text, const std::string& lowerName) {
  const bool isAscii = std::all_of(text.begin(), text.end(), [](wchar_t c) { return c < 0x80; });
  if (!isAscii) {
    return os::AsciiLower(os::WideToUtf8(text)) == lowerName;
  }
  return text.size() == lowerName.size() &&
         std::equal(text.begin(), text.end(), lowerName.begin(), [](wchar_t c, char name) {
           const wchar_t lower = c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
           return lower == static_cast<unsigned char>(name);
         });
}

std::wstring CountdownText(std::int64_t leftTimeMs, bool isPredicted) {
  return isPredicted ? kPredictedMark + data::FormatCountdown(leftTimeMs) : data::FormatCountdown(leftTimeMs);
}

// The complete address of an entry's page: the event maps on the event-page
// host, the altar page on the altar-page host.
std::wstring PageAddress(const data::WatchedEventInfo& info) {
  const std::string address = info.isScheduled
                                  ? "http://" + config::EventPageHost() + "/tools/dist/index.html?type=" + info.kind
                                  : "https://" + config::AltarPageHost() + "/2023/diabloDemo/dist/index.html";
  return os::Utf8ToWide(address);
}

}  // namespace

toolkit::SWindow* EmberwatchMainDlg::Entry::Child(std::string_view name) const {
  return option != nullptr ? option->FindChildByName(name) : nullptr;
}

EmberwatchMainDlg::EmberwatchMainDlg() : SHostWnd("LAYOUT:xml_diablo_iv_main_dlg") {
  MapCommand("btn_logo", [this] { OnLogoClick(); });
}

EmberwatchMainDlg::~EmberwatchMainDlg() {
  stopTracking_.Set();
  if (tracker_.joinable()) {
    tracker_.join();
  }
  KillTimer(kTickTimer);
  if (settingDialog_) {
    settingDialog_->ShowWindow(os::SW_HIDE);
    settingDialog_->DestroyWindow();
    settingDialog_.reset();
  }
  if (browserDialog_) {
    browserDialog_->ClosePage();
    if (pageBrowser_ != nullptr) {
      pageBrowser_->UnsubscribeEvent(pageQuerySubscription_);
    }
    browserDialog_->DestroyWindow();
    browserDialog_.reset();
  }
  gameWatch_.reset();
  stackingWatch_.reset();
  DestroyWindow();
}

EmberwatchMainDlg::GameMatch EmberwatchMainDlg::MatchGameWindow(const os::DesktopWindows::WindowClass& windowClass,
                                                                const std::vector<std::string>& knownNames) {
  if (windowClass.className == kGameWindowClass) {
    return GameMatch::kGameClass;
  }
  const bool isKnown = std::any_of(knownNames.begin(), knownNames.end(), [&](const std::string& name) {
    return IsNamed(windowClass.instance, name) || IsNamed(windowClass.className, name);
  });
  return isKnown ? GameMatch::kKnownName : GameMatch::kNone;
}

std::vector<std::string> EmberwatchMainDlg::KnownGameNames() {
  std::vector<std::string> names = config::GameClasses();
  names.insert(names.end(), std::begin(kKnownGameNames), std::end(kKnownGameNames));
  std::transform(names.begin(), names.end(), names.begin(),
                 [](const std::string& name) { return os::AsciiLower(name); });
  return names;
}

bool EmberwatchMainDlg::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM, os::LRESULT& result) {
  result = 0;
  switch (message) {
    case os::WM_INITDIALOG:
      OnInitDialog();
      result = 1;
      return true;
    case os::WM_TIMER:
      if (wParam != kTickTimer) {
        return false;
      }
      TickStatus();
      return true;
    case UM_OPACITY_CHANGED:
      ApplyOpacity();
      return true;
    case UM_WATCH_CHANGED:
      ApplyWatchedEvents();
      return true;
    case UM_SCHEDULE_UPDATED:
      RefreshEventStatus();
      return true;
    case os::WM_DPICHANGED:
      // The dialogs lie further from the corner at a larger scale.
      placedOn_.reset();
      FollowGameWindow();
      return true;
    default:
      return false;
  }
}

void EmberwatchMainDlg::OnInitDialog() {
  desktop_ = os::DesktopWindows::Open();
  Manager().Init();
  // Before the dialogs are made, and before the main window is centred.
  toolkit::SApplication::Instance()->SetUserScale(Manager().GetScale());
  StartVersionCheck();
  if (const std::wstring accelerator = telemetry::ScanAccelerators(); !accelerator.empty()) {
    Manager().ReportDaily(
        "web_other_jsq_use", "web_other_jsq_use",
        [name = os::WideToAnsi(accelerator)](telemetry::PropertiesBase* bag) { bag->SetString("x_page", name); });
  }
  StartSettingDialog();
  StartBrowserDialog();
  StartHotkey();
  stopTracking_.Clear();
  tracker_ = std::thread([this] { TrackGameWindow(); });
  BindLayout();
  ApplyOpacity();
  ApplyWatchedEvents();
  // The count-downs are there from the bar's first paint, not a tick later.
  RefreshEventStatus();
  SetTimer(kTickTimer, kTickIntervalMs);
}

// The bar comes up at once; the answer comes when the version page does.
void EmberwatchMainDlg::StartVersionCheck() {
  updateCheck_.Start(config::HomeHost(), update::UpdatePaths(os::ExecutableFolder()), Handle(),
                     [this](const update::UpdateCheck::Result& result) { OnVersionChecked(result); });
}

// Another published version runs the update dialog, and ends the process
// when the player ends the update. Nothing that goes wrong on the way (no
// version page, a packaged install, a failed download) stops the player.
void EmberwatchMainDlg::OnVersionChecked(const update::UpdateCheck::Result& result) {
  const data::LocalLog& log = Manager().GetLog();
  switch (result.kind) {
    case update::UpdateCheck::Result::Kind::kCurrent:
      return;
    case update::UpdateCheck::Result::Kind::kFailed:
      log.WriteAndPrint("version check skipped: " + result.detail);
      return;
    case update::UpdateCheck::Result::Kind::kLeftToPackageManager:
      log.WriteAndPrint("version " + result.version + " is published; updates of this install come from the package manager (" +
                        result.detail + ")");
      return;
    case update::UpdateCheck::Result::Kind::kUpdate:
      break;
  }
  // It may come up while the player plays: above the game, as the bar is.
  DialogUpdate dialog;
  if (dialog.DoModal(Handle(), os::WS_EX_TOPMOST) != DialogUpdate::kGoOn) {
    std::exit(0);
  }
}

void EmberwatchMainDlg::StartSettingDialog() {
  settingDialog_ = std::make_unique<DiabloIVSettingDlg>();
  if (settingDialog_->Create(Handle(), kDialogStyle, kDialogExStyle, 0, 0, 0, 0) == 0) {
    settingDialog_.reset();
    return;
  }
  settingDialog_->SetWindowPos(0, GetScale().ToScreen(kDialogFirstY));
  os::SendMessage(settingDialog_->Handle(), os::WM_INITDIALOG, 0, 0);
}

void EmberwatchMainDlg::StartBrowserDialog() {
  browserDialog_ = std::make_unique<OstrelBrowserDialog>();
  browserDialog_->SetCloseCallback([this] { HideRings(); });
  browserDialog_->SetUrlCallback([this] { HideRings(); });
  browserDialog_->SetDismissCallback([this] { ReturnFocusToGame(); });
  if (browserDialog_->Create(Handle(), kDialogStyle, kDialogExStyle, 0, 0, 0, 0) == 0) {
    browserDialog_.reset();
    return;
  }
  browserDialog_->SetWindowPos(0, GetScale().ToScreen(kDialogFirstY));
  pageBrowser_ = browserDialog_->FindChildByName("browser_dlg_browser");
  if (pageBrowser_ != nullptr) {
    pageQuerySubscription_ = pageBrowser_->SubscribeEvent(controls::kEventCefQuery, OnPageQuery);
  }
  browserDialog_->BindControls();
}

void EmberwatchMainDlg::StartHotkey() {
  const std::string keys = os::WideToUtf8(Manager().GetHotkey());
  hotkey_ = std::make_unique<os::GlobalHotkey>(toolkit::SApplication::Instance()->Display(), keys,
                                               [this] { OnHotkey(); });
  switch (hotkey_->GetState()) {
    case os::GlobalHotkey::State::kTaken:
      Manager().GetLog().WriteAndPrint("the hotkey " + keys + " is taken by another program: it is off this run");
      break;
    case os::GlobalHotkey::State::kUnknownKey:
      Manager().GetLog().WriteAndPrint("the hotkey " + keys + " names no key: it is off");
      break;
    case os::GlobalHotkey::State::kGrabbed:
    case os::GlobalHotkey::State::kOff:
      break;
  }
}

void EmberwatchMainDlg::OnHotkey() {
  if (browserDialog_ && browserDialog_->IsWindowVisible()) {
    browserDialog_->ClosePage();
    ReturnFocusToGame();
    return;
  }
  ShowSoonestPage();
}

void EmberwatchMainDlg::ShowSoonestPage() {
  const Entry* entry = SoonestEntry();
  if (!IsWindowVisible() || !browserDialog_ || entry == nullptr) {
    return;  // no game shown: nothing to bring up over it
  }
  if (settingDialog_ && settingDialog_->IsWindowVisible()) {
    settingDialog_->ShowWindow(os::SW_HIDE);
  }
  // Shown, or shown already, it comes to the front and takes the focus.
  OpenEntryPage(*entry);
}

const EmberwatchMainDlg::Entry* EmberwatchMainDlg::SoonestEntry() const {
  const data::ScheduleSnapshot snapshot = Manager().GetScheduleSnapshot();
  const Entry* soonest = nullptr;
  const auto rank = [&](const Entry& entry) {
    // Under way first, then by the time left; unknown times and the altars last.
    const data::WatchedEvent event = entry.info->event;
    const std::int64_t left = entry.info->isScheduled ? snapshot.LeftTimeOf(event) : data::kNoLeftTime;
    const bool isUnderWay = entry.info->isScheduled && snapshot.StatusOf(event) != 0;
    return std::tuple{!isUnderWay, left == data::kNoLeftTime, left};
  };
  for (const Entry& entry : entries_) {
    if (entry.option != nullptr && Manager().GetWatchOption(entry.info->event) != 0 &&
        (soonest == nullptr || rank(entry) < rank(*soonest))) {
      soonest = &entry;
    }
  }
  return soonest;
}

void EmberwatchMainDlg::ReturnFocusToGame() {
  if (const os::HWND game = gameWindow_; game != 0 && desktop_) {
    desktop_->SetForegroundWindow(game);
  }
}

void EmberwatchMainDlg::HideRings() {
  for (const Entry& entry : entries_) {
    if (toolkit::SWindow* ring = entry.info->isScheduled ? entry.Child("actived") : nullptr) {
      ring->SetVisible(false);
    }
  }
}

void EmberwatchMainDlg::CloseBrowserDialog() {
  if (browserDialog_) {
    browserDialog_->ClosePage();
  }
}

void EmberwatchMainDlg::BindLayout() {
  Manager().SetTargetWindow(Handle());
  wnd_ = FindChildByName("wnd");
  entries_.clear();
  for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
    entries_.push_back({&info, FindChildByName(info.optionName), std::nullopt});
    if (toolkit::SWindow* button = entries_.back().Child("btn")) {
      button->SubscribeEvent(toolkit::kEventCommand, [this, index = entries_.size() - 1](toolkit::EventArgs&) {
        OnEventClick(entries_[index]);
        return true;
      });
    }
  }
}

void EmberwatchMainDlg::TrackGameWindow() {
  // Xlib connections are not shared between threads: this one is the thread's own.
  const std::unique_ptr<os::DesktopWindows> desktop = os::DesktopWindows::Open();
  // Read once: the scan runs twice a second for as long as the bar lives.
  const std::vector<std::string> knownNames = KnownGameNames();
  std::optional<GameWindowScan> shown;
  while (!stopTracking_.IsSet()) {
    bool isDragging = false;
    if (desktop) {
      GameWindowScan scan = FindGameWindow(*desktop, knownNames);
      isDragging = IsDraggingGameWindow(*desktop, scan);
      // The bar only hears of changes: an unchanged desktop wakes nothing.
      if (scan != shown) {
        shown = scan;
        os::PostTask(Handle(), [this, scan = std::move(scan)] { OnWindowList(scan); });
      }
    }
    stopTracking_.WaitFor(isDragging ? kDraggingInterval : kTrackingInterval);
  }
}

bool EmberwatchMainDlg::IsOnFrame(const os::RECT& frame, const os::RECT& client, os::POINT pointer) {
  return frame.Contains(pointer) && !client.Contains(pointer);
}

// The left button held on the game window's frame while it is in front: the
// player drags it. Held inside the client area it is the player playing,
// and the bar follows moves from the game window's own notices anyway.
bool EmberwatchMainDlg::IsDraggingGameWindow(os::DesktopWindows& desktop, const GameWindowScan& scan) {
  if (scan.window == 0 || !scan.state.isShown) {
    return false;
  }
  const std::optional<os::POINT> pointer = desktop.WatchLeftButtonDrag();
  return pointer && desktop.GetForegroundWindow() == scan.window &&
         IsOnFrame(scan.state.windowRect, scan.state.clientArea, *pointer);
}

// The list and the candidates' states as the server last told them, the
// class of each window read once: no request while nothing changes.
EmberwatchMainDlg::GameWindowScan EmberwatchMainDlg::FindGameWindow(os::DesktopWindows& desktop,
                                                                    const std::vector<std::string>& knownNames) {
  GameWindowScan scan;
  const std::vector<os::HWND> windows = desktop.WatchTopLevelWindows();
  const std::vector<os::DesktopWindows::WindowClass>& classes = desktop.GetWindowClasses(windows, scan.destroyed);
  // The game's own class wins; among windows of a known name (a launcher,
  // a splash screen and the game under Proton) the game is the largest.
  std::vector<os::HWND> named;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    switch (MatchGameWindow(classes[i], knownNames)) {
      case GameMatch::kGameClass:
        if (const auto state = desktop.WatchWindowState(windows[i])) {
          scan.window = windows[i];
          scan.state = *state;
          return scan;
        }
        break;
      case GameMatch::kKnownName:
        named.push_back(windows[i]);
        break;
      case GameMatch::kNone:
        break;
    }
  }
  LargestShownWindow(desktop, named, scan);
  return scan;
}

void EmberwatchMainDlg::LargestShownWindow(os::DesktopWindows& desktop, const std::vector<os::HWND>& candidates,
                                           GameWindowScan& scan) {
  long largestArea = -1;
  for (const os::HWND window : candidates) {
    const auto state = desktop.WatchWindowState(window);
    if (state && state->isShown) {
      const long area = static_cast<long>(state->windowRect.Width()) * state->windowRect.Height();
      if (area > largestArea) {
        scan.window = window;
        scan.state = *state;
        largestArea = area;
      }
    }
  }
}

void EmberwatchMainDlg::OnWindowList(const GameWindowScan& scan) {
  if (!desktop_) {
    return;
  }
  // X hands a closed window's id to the next client soon, so a restarted
  // game may come back under the same handle: it still counts as new.
  if (std::find(scan.destroyed.begin(), scan.destroyed.end(), lastShownGameWindow.load()) != scan.destroyed.end()) {
    lastShownGameWindow = 0;
  }
  gameWindow_ = scan.window;
  const os::HWND game = scan.window;
  const bool isShown = game != 0 && scan.state.isShown;
  WatchGameWindow(isShown);
  if (isShown) {
    if (lastShownGameWindow.exchange(game) != game) {
      Manager().ReportDaily("web_diablo4_tools_show", "web_diablo4_tools_show");
      desktop_->SetForegroundWindow(game);
    }
    // Read afresh: the game may have moved since the scan, and the bar
    // already followed it there.
    FollowGameWindow();
  }
  if (IsWindowVisible() != isShown) {
    ShowWindow(isShown ? os::SW_SHOWNOACTIVATE : os::SW_HIDE);
    if (!isShown) {
      CloseBrowserDialog();
      if (settingDialog_) {
        settingDialog_->ShowWindow(os::SW_HIDE);
      }
    }
  }
  if (!isShown) {
    gameWindow_ = 0;
  }
}

void EmberwatchMainDlg::WatchGameWindow(bool isShown) {
  const os::HWND game = isShown ? gameWindow_.load() : 0;
  if (gameWatch_ && gameWatch_->Window() == game) {
    return;
  }
  gameWatch_.reset();
  // Another window's frame may differ: its place is read afresh.
  placedOn_.reset();
  OwnDialogsBy(game != 0 ? game : Handle());
  stackingWatch_.reset();
  if (game != 0) {
    os::X11Display& display = toolkit::SApplication::Instance()->Display();
    // Between two scans the bar follows the game's own move notices.
    gameWatch_ = std::make_unique<os::ForeignWindowWatch>(
        display, game, [this](const std::optional<os::RECT>& announced) { OnGameWindowChanged(announced); });
    // No window manager keeps the bar above the game: it goes back on top
    // whenever another window is raised, the game or any other, as
    // XWayland gives the pointer to the window X stacks highest.
    stackingWatch_ = std::make_unique<os::StackingWatch>(display, [this] { BringWindowToTop(); });
    BringWindowToTop();
  }
}

// Window managers keep a dialog above the window it belongs to, also while
// that window is full-screen and focused: the game's, rather than the bar,
// which no manager knows.
void EmberwatchMainDlg::OwnDialogsBy(os::HWND owner) {
  if (settingDialog_) {
    settingDialog_->SetOwner(owner);
  }
  if (browserDialog_) {
    browserDialog_->SetOwner(owner);
  }
}

void EmberwatchMainDlg::OnGameWindowChanged(const std::optional<os::RECT>& announcedClientArea) {
  // A move the window manager announces carries the new place, and the
  // frame around it is as last read: the bar follows without a round trip.
  const std::optional<GamePlace> moved =
      announcedClientArea && placedOn_ ? placedOn_->MovedTo(*announcedClientArea) : std::nullopt;
  if (moved) {
    PlaceOnGame(*moved);
  } else {
    FollowGameWindow();
  }
}

void EmberwatchMainDlg::FollowGameWindow() {
  GamePlace place;
  const os::HWND game = gameWindow_;
  if (game != 0 && desktop_->GetWindowAndClientArea(game, place.window, place.clientArea)) {
    PlaceOnGame(place);
  }
}

void EmberwatchMainDlg::PlaceOnGame(const GamePlace& place) {
  if (place == placedOn_) {
    return;
  }
  const int border = (place.window.Width() - place.clientArea.Width()) / 2;
  const int x = place.window.left + border;
  const int y = place.window.bottom - border - place.clientArea.Height();
  if (SetWindowPos(x, y)) {
    placedOn_ = place;
  }
  const int dialogX = x + GetScale().ToScreen(kDialogOffsetX);
  const int dialogY = y + GetScale().ToScreen(kDialogOffsetY);
  if (settingDialog_ && settingDialog_->FollowsGame()) {
    settingDialog_->SetWindowPos(dialogX, dialogY);
  }
  if (browserDialog_ && browserDialog_->FollowsGame()) {
    browserDialog_->SetWindowPos(dialogX, dialogY);
  }
}

void EmberwatchMainDlg::ApplyOpacity() {
  if (wnd_ != nullptr) {
    wnd_->SetAttribute(L"alpha", Manager().GetAlphaText());
  }
}

void EmberwatchMainDlg::OnLogoClick() {
  Manager().ReportDaily("web_diablo4_icon_click", "web_diablo4_icon_click_logo", PageProperty("logo"));
  Manager().ReportDaily("web_diablo4_window_exposure", "web_diablo4_window_exposure_logo", PageProperty("logo"));
  if (browserDialog_ && browserDialog_->IsWindowVisible()) {
    browserDialog_->ClosePage();
  }
  if (settingDialog_) {
    settingDialog_->ShowWindow(settingDialog_->IsWindowVisible() ? os::SW_HIDE : os::SW_SHOW);
  }
}

void EmberwatchMainDlg::ApplyWatchedEvents() {
  data::DiabloIVDataManager& manager = Manager();
  for (const Entry& entry : entries_) {
    if (entry.option == nullptr) {
      continue;
    }
    const bool isOn = manager.GetWatchOption(entry.info->event) != 0;
    entry.option->SetVisible(isOn);
    if (isOn) {
      manager.ReportDaily(entry.info->exposureEvent, entry.info->exposureKey, PageProperty(entry.info->kind));
    }
  }
}

void EmberwatchMainDlg::RefreshEventStatus() {
  const data::ScheduleSnapshot snapshot = Manager().GetScheduleSnapshot();
  for (Entry& entry : entries_) {
    if (entry.info->isScheduled) {
      const data::WatchedEvent event = entry.info->event;
      ShowEventLook(entry, snapshot.StatusOf(event));
      ShowCountdown(entry, snapshot.LeftTimeOf(event), snapshot.IsPredicted(event));
    }
  }
}

void EmberwatchMainDlg::ShowEventLook(Entry& entry, std::int32_t status) {
  // The look only changes with the status; the count-down changes every second.
  if (entry.shownStatus == status) {
    return;
  }
  entry.shownStatus = status;
  const bool isOpen = status == 1;
  const bool isHighlighted = isOpen || status == kAnnounced;
  for (const char* text : {"time", "title"}) {
    if (toolkit::SWindow* child = entry.Child(text)) {
      child->SetAttribute("class", isHighlighted ? kOpenClass : kClosedClass);
    }
  }
  if (status == kAnnounced) {
    return;  // an announced event keeps its skin and badge
  }
  if (toolkit::SWindow* button = entry.Child("btn")) {
    button->SetAttribute("skin", isOpen ? entry.info->openSkin : entry.info->closedSkin);
  }
  if (toolkit::SWindow* badge = entry.Child("status")) {
    badge->SetVisible(isOpen);
  }
}

void EmberwatchMainDlg::ShowCountdown(Entry& entry, std::int64_t leftTimeMs, bool isPredicted) {
  const bool isKnown = leftTimeMs != data::kNoLeftTime;
  const std::wstring text = isKnown ? CountdownText(leftTimeMs, isPredicted) : std::wstring();
  ShowPredictionTip(entry, isKnown && isPredicted);
  for (const char* name : {"time", "time_black"}) {
    if (toolkit::SWindow* child = entry.Child(name)) {
      child->SetWindowText(text);
      if (isKnown || entry.info->hidesUnknownTime) {
        child->SetVisible(isKnown);
      }
    }
  }
}

void EmberwatchMainDlg::ShowPredictionTip(Entry& entry, bool isPredicted) {
  toolkit::SWindow* button = entry.Child("btn");
  if (button == nullptr || entry.showsPrediction == isPredicted) {
    return;
  }
  if (!entry.showsPrediction) {
    entry.tip = button->GetToolTipText();
  }
  entry.showsPrediction = isPredicted;
  button->SetAttribute(L"tip", isPredicted ? entry.tip + os::Translate(kPredictedTip) : entry.tip);
}

void EmberwatchMainDlg::TickStatus() {
  data::DiabloIVDataManager& manager = Manager();
  manager.TickSecond();
  manager.AdjustInterval();
  RefreshEventStatus();
}

void EmberwatchMainDlg::OnEventClick(const Entry& entry) {
  Manager().ReportDaily(entry.info->clickEvent, entry.info->clickKey, PageProperty(entry.info->kind));
  if (settingDialog_ && settingDialog_->IsWindowVisible()) {
    settingDialog_->ShowWindow(os::SW_HIDE);
  }
  if (!browserDialog_) {
    return;
  }
  const std::wstring address = PageAddress(*entry.info);
  if (browserDialog_->IsWindowVisible() && browserDialog_->GetUrl() == address) {
    browserDialog_->ClosePage();  // a second click on the open entry closes its page
    return;
  }
  OpenEntryPage(entry);
}

void EmberwatchMainDlg::OpenEntryPage(const Entry& entry) {
  const std::wstring address = PageAddress(*entry.info);
  if (browserDialog_->GetUrl() != address) {
    browserDialog_->ApplyCaptionSkins(entry.info->kind);
    browserDialog_->SetUrl(address);
  }
  if (entry.info->isScheduled) {
    if (toolkit::SWindow* ring = entry.Child("actived")) {
      ring->SetVisible(EventStatusOf(entry) != 0);
    }
  }
  browserDialog_->ShowPage(entry.info->kind, entry.info->isScheduled ? OstrelBrowserDialog::kEventMapSize
                                                                     : OstrelBrowserDialog::kAltarPageSize);
}

std::int32_t EmberwatchMainDlg::EventStatusOf(const Entry& entry) const {
  return Manager().GetScheduleSnapshot().StatusOf(entry.info->event);
}

}  // namespace ui
