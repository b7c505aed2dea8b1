#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "DesktopWindows.h"
#include "DiabloIVSettingDlg.h"
#include "ForeignWindowWatch.h"
#include "GamePlace.h"
#include "GlobalHotkey.h"
#include "OstrelBrowserDialog.h"
#include "SHostWnd.h"
#include "StackingWatch.h"
#include "StopFlag.h"
#include "UpdateCheck.h"
#include "WatchedEvents.h"

namespace ui {

// The translucent bar over the top-left corner of the game's client area:
// the logo button (which opens the settings dialog) and one entry per
// watched event. It starts the data manager, finds and follows the game
// window from a tracking thread, shows and hides itself with the game, and
// keeps the entries' looks and count-downs current with a once-a-second
// timer that also counts the data manager's left times down.
//
//   auto bar = std::make_unique<EmberwatchMainDlg>();
//   bar->Create(0, 0x02010000, os::WS_EX_TOPMOST, 0, 0, 560, 125);
//   bar->ShowWindow(os::SW_HIDE);
//   os::SendMessage(bar->Handle(), os::WM_INITDIALOG, 0, 0);
//
// UI thread only; destroying it stops and joins the tracking thread.
class EmberwatchMainDlg : public toolkit::SHostWnd {
 public:
  // What the tracking thread found at one scan of the desktop: the game
  // window (0 when none) and its state, and the windows destroyed since the
  // scan before.
  struct GameWindowScan {
    os::HWND window = 0;
    os::DesktopWindows::WindowState state;
    std::vector<os::HWND> destroyed;
    bool operator==(const GameWindowScan&) const = default;
  };

  EmberwatchMainDlg();
  ~EmberwatchMainDlg() override;

  // How a window's WM_CLASS names the game: by the game's own class (exact),
  // or by a known name compared without case with either string: Proton's
  // "steam_app_2344520", Wine's "diablo iv.exe", or one the player named.
  // `knownNames` as KnownGameNames gives them.
  enum class GameMatch { kNone, kGameClass, kKnownName };
  static GameMatch MatchGameWindow(const os::DesktopWindows::WindowClass& windowClass,
                                   const std::vector<std::string>& knownNames);
  // The known names, lower case: the defaults and EMBERWATCH_GAME_CLASSES.
  static std::vector<std::string> KnownGameNames();
  // Whether `pointer` is on a window's frame (title bar or border, where a
  // drag of the window starts): inside `frame`, outside `client` (both in
  // root coordinates).
  static bool IsOnFrame(const os::RECT& frame, const os::RECT& client, os::POINT pointer);
  // One look of the tracking thread over the desktop, on its connection:
  // the game window among the listed ones and its state.
  static GameWindowScan FindGameWindow(os::DesktopWindows& desktop, const std::vector<std::string>& knownNames);

  DiabloIVSettingDlg* SettingDialog() const { return settingDialog_.get(); }
  OstrelBrowserDialog* BrowserDialog() const { return browserDialog_.get(); }
  os::HWND GameWindow() const { return gameWindow_; }
  // While the bar is shown: the page of the soonest watched event comes up
  // in front of the game and takes the focus (an event under way first,
  // then the one with the least time left; the altar page when only that
  // is watched).
  void ShowSoonestPage();
  // The global hotkey: the soonest page, or, while the page shows, the
  // page closed and the focus given back to the game.
  void OnHotkey();

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  // One event entry: what it is and the control showing it (nullptr when
  // the layout has none).
  struct Entry {
    const data::WatchedEventInfo* info;
    toolkit::SWindow* option;
    std::optional<std::int32_t> shownStatus;  // the status its look shows
    bool showsPrediction = false;             // its tip says the time is predicted
    std::wstring tip{};                       // its button's own tip
    toolkit::SWindow* Child(std::string_view name) const;
  };

  void OnInitDialog();
  void StartVersionCheck();
  void OnVersionChecked(const update::UpdateCheck::Result& result);
  void StartSettingDialog();
  void StartBrowserDialog();
  void HideRings();
  void CloseBrowserDialog();
  void BindLayout();

  // Finding and following the game window: the tracking thread scans with
  // its own connection and hands each scan to the UI thread.
  void TrackGameWindow();
  static bool IsDraggingGameWindow(os::DesktopWindows& desktop, const GameWindowScan& scan);
  // The largest shown window among `candidates` into `scan`, if any.
  static void LargestShownWindow(os::DesktopWindows& desktop, const std::vector<os::HWND>& candidates,
                                 GameWindowScan& scan);
  void OnWindowList(const GameWindowScan& scan);
  // After the game's own move notices.
  void OnGameWindowChanged(const std::optional<os::RECT>& announcedClientArea);
  void FollowGameWindow();
  // Puts the bar on the corner of the game's client area and the dialogs
  // that follow the game beside it.
  void PlaceOnGame(const GamePlace& place);
  void WatchGameWindow(bool isShown);
  void OwnDialogsBy(os::HWND owner);
  void ApplyOpacity();
  void OnLogoClick();

  // The entries.
  void ApplyWatchedEvents();
  void RefreshEventStatus();
  void ShowEventLook(Entry& entry, std::int32_t status);
  void ShowCountdown(Entry& entry, std::int64_t leftTimeMs, bool isPredicted);
  void ShowPredictionTip(Entry& entry, bool isPredicted);
  // Once a second: count down, choose the poll interval, show the values.
  void TickStatus();
  void OnEventClick(const Entry& entry);
  // Shows the entry's page with its ring.
  void OpenEntryPage(const Entry& entry);
  // The watched entry whose page the hotkey opens; nullptr when none is watched.
  const Entry* SoonestEntry() const;
  void StartHotkey();
  void ReturnFocusToGame();
  std::int32_t EventStatusOf(const Entry& entry) const;

  update::UpdateCheck updateCheck_;
  std::atomic<os::HWND> gameWindow_{0};
  std::thread tracker_;
  os::StopFlag stopTracking_;

  std::unique_ptr<os::DesktopWindows> desktop_;
  std::unique_ptr<os::ForeignWindowWatch> gameWatch_;
  std::unique_ptr<os::StackingWatch> stackingWatch_;  // while the bar is shown
  std::unique_ptr<os::GlobalHotkey> hotkey_;
  std::optional<GamePlace> placedOn_;  // the game's place the bar was last put on

  toolkit::SWindow* wnd_ = nullptr;
  std::vector<Entry> entries_;
  std::unique_ptr<DiabloIVSettingDlg> settingDialog_;
  std::unique_ptr<OstrelBrowserDialog> browserDialog_;
  toolkit::SWindow* pageBrowser_ = nullptr;  // browser_dlg_browser, answering the pages' queries
  int pageQuerySubscription_ = 0;
};

}  // namespace ui
