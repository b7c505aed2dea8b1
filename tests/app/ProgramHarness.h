#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "DesktopWindows.h"
#include "EventStore.h"
#include "Geometry.h"
#include "ServicesProcess.h"
#include "TempDir.h"
#include "TrayerProcess.h"
#include "WindowTypes.h"
#include "WinePrefix.h"
#include "XvfbServer.h"

struct _XDisplay;

namespace app {

// The whole program on a desktop of its own, for one test: a private X
// server with a window manager (openbox unless the test names another), a
// tray (trayer), a compositor (xcompmgr, unless the test does without or the
// manager composites itself), the local services, and a copy of the program
// in a temporary folder (where it keeps its config.ini) pointed at them,
// with a private runtime folder for its single-instance lock. Game windows
// (the stand-in, or the Win32 one under Wine in a prefix of the harness's
// own) come and go on demand. Every child process writes its output to a
// file in the temporary folder and is ended by the destructor.
//
//   ProgramHarness harness;
//   ASSERT_TRUE(harness.IsReady());
//   harness.StartProgram();
//   const os::HWND game = harness.StartGame("800x500+200+150");
//
// The test's thread only; window queries go through the harness's own X
// connections.
class ProgramHarness {
 public:
  // A child process started with posix_spawn, its standard output and error
  // appended to one file.
  class Child {
   public:
    // `environment` as "NAME=value" entries; empty inherits the test's.
    Child(std::vector<std::string> arguments, std::filesystem::path log, std::vector<std::string> environment = {});
    ~Child();
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    // Its exit status once it has ended within `deadline`; -1 when it is
    // still running then, or was ended by a signal.
    int WaitForExit(std::chrono::milliseconds deadline);
    // SIGTERM, then SIGKILL when it does not end in time; reaped either way.
    void Stop();
    // Sends it a signal (while it runs).
    void Signal(int number);
    std::string Output() const;

   private:
    pid_t pid_ = -1;
    std::filesystem::path log_;
  };

  // The frame a window manager put around a client window.
  struct FrameExtents {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
  };

  // Pixels of the screen, 0xRRGGBB, row by row.
  struct Picture {
    int width = 0;
    int height = 0;
    std::vector<std::uint32_t> pixels;
    friend bool operator==(const Picture&, const Picture&) = default;
  };

  // The desktop the program runs on.
  struct Desktop {
    testing_support::XvfbServer::WindowManager windowManager = testing_support::XvfbServer::WindowManager::kOpenbox;
    bool isComposited = true;  // the manager or xcompmgr composites
    std::string screen = "1280x800x24";  // Xvfb's
  };

  // Which game window: the X11 stand-in, or the Win32 program "Diablo IV.exe"
  // under Wine (its window as Wine makes the real game's).
  // kOther is the stand-in under another class: a window of another
  // program, not the game.
  enum class Game { kStandIn, kWine, kOther };
  // The geometry of a game that runs borderless over the whole screen.
  static constexpr const char* kFullscreen = "fullscreen";

  // On openbox with xcompmgr.
  ProgramHarness();
  explicit ProgramHarness(const Desktop& desktop);
  ~ProgramHarness();
  ProgramHarness(const ProgramHarness&) = delete;
  ProgramHarness& operator=(const ProgramHarness&) = delete;

  // Whether the desktop, its tray and compositor, and the services run
  // (waits for them, bounded).
  bool IsReady();

  // Starts the program copy once more, with `settings` ("NAME=value") added
  // to its environment, replacing the harness's own of the same names; the
  // harness owns the child.
  Child& StartProgram(const std::vector<std::string>& settings = {});
  // The folder of the program copy.
  std::filesystem::path ProgramFolder() const { return program_.parent_path(); }
  // The first program's output so far, for failure messages.
  std::string ProgramOutput() const;
  // Starts a game window ("WxH+X+Y" for its frame, or kFullscreen) and
  // returns its window once it is mapped; 0 when it does not show.
  os::HWND StartGame(const std::string& geometry, Game game = Game::kStandIn);
  // Ends the stand-in game that owns `game`; its window goes with it.
  void CloseGame(os::HWND game);

  // Whether `above` lies above `below` in X's stacking order (of the
  // root's children holding them).
  bool IsStackedAbove(os::HWND above, os::HWND below);
  // Stops the X server (SIGSTOP) or lets it go on: a server that answers
  // nothing meanwhile. The harness's own queries wait for it too.
  void FreezeDesktop(bool isFrozen);

  // The test's own view of the desktop.
  os::DesktopWindows& Windows() { return *windows_; }
  // Sets the desktop's Xft.dpi as xrdb does (RESOURCE_MANAGER on the
  // root), which the program follows; whether the server took it.
  bool SetXftDpi(int dpi);
  // The scale (percent) the windows below are looked for at: the sizes
  // they name are layout sizes, which the program draws at its scale. 100
  // at first.
  void LookForScale(int percent) { scale_ = percent; }
  // A layout size at that scale, as the program rounds it.
  os::SIZE Scaled(os::SIZE size) const;
  // The value of `key` in the [emberwatch] section of the program copy's
  // config.ini; empty when it has none.
  std::string Setting(const std::string& key) const;

  // The program's windows (class "SOUIHOST", outside the tray), shown or
  // not; 0 until they exist. The main window is the one titled
  // "Emberwatch", the bar the untitled 560 x 125 one, the settings dialog
  // the untitled 250 x 309 one.
  os::HWND MainWindow();
  os::HWND Bar();
  os::HWND SettingsDialog();
  // The untitled program window on screen whose client area has that size
  // (the event-page dialog at one of its sizes); 0 when none is.
  os::HWND ShownProgramWindow(os::SIZE clientSize);
  // The same once it shows (bounded); 0 when it does not.
  os::HWND WaitForShownProgramWindow(os::SIZE clientSize);
  // The update dialog on screen (titled "Emberwatch", 922 x 230); 0 when none is.
  os::HWND UpdateDialog();
  // The tooltip (titled "tip") or the menu (untitled, 125 wide) on screen;
  // 0 when none is.
  os::HWND VisibleTip();
  os::HWND VisibleMenu();
  // The program's icon window docked in trayer's panel, once the panel has
  // been laid out around it; 0 until then or when there is none.
  os::HWND TrayIcon();
  // The client area in root coordinates; empty when there is no such window.
  os::RECT ClientArea(os::HWND hwnd);
  // _NET_FRAME_EXTENTS; all zero when the window has none.
  FrameExtents FrameOf(os::HWND hwnd);
  // Where the program puts the bar for `game`: the frame's corner moved in
  // by half the frame's extra width, and up from the frame's bottom by that
  // border and the client height. That is the client's corner when the
  // frame is as thick at the bottom as at the sides (i3's); openbox's is
  // thicker at the bottom (its handle), so there the bar sits a little lower.
  os::POINT ExpectedBarCorner(os::HWND game);
  os::SIZE ScreenSize();

  // Whether the pointer's presses at `point` (root coordinates) go to
  // `hwnd` as far as its input shape says: a window cut to what it draws
  // takes none before its first paint.
  bool TakesClicksAt(os::HWND hwnd, os::POINT point);
  // Hides the main window with its own minimise button (to the tray) once
  // the window sits in the middle of the work area and the button takes
  // clicks; whether it went.
  bool MinimiseMainWindow();
  // Runs xdotool with `arguments`; whether it succeeded.
  bool Xdotool(const std::vector<std::string>& arguments);
  bool MovePointer(os::POINT point);
  bool Click(os::POINT point, int button = 1);
  // Clicks a point of the bar (layout pixels of the bar, as the buttons below).
  bool ClickBar(os::POINT point);

  // The logo's centre, and where the bar draws nothing beside its entries
  // (four entries end 362 pixels in), in bar coordinates.
  static constexpr os::POINT kLogoCentre{42, 42};
  static constexpr os::RECT kBesideEntries{400, 10, 550, 115};
  // Whether the screen shows the bar drawn over `game`, which paints each
  // row of the bar's height in one colour (as both games do): the logo
  // stands out of its row, and beside the entries the screen shows what the
  // game shows on that row near its right edge, never black.
  bool ShowsTheBarOver(os::HWND game);
  // Where the screen shows only `game` on the row `y`: near its right edge.
  os::POINT GameOnlyAt(os::HWND game, int y);
  // The entries' buttons, 68 pixels wide in a row after the logo and its
  // 6-pixel gap, 6 pixels down: their centres from the bar's corner.
  static constexpr os::POINT kHelltideButton{90 + 34, 6 + 34};
  static constexpr os::POINT kWorldBossButton{90 + 68 + 34, 6 + 34};
  static constexpr os::POINT kLegionButton{90 + 2 * 68 + 34, 6 + 34};
  static constexpr os::POINT kLilithButton{90 + 3 * 68 + 34, 6 + 34};
  // The event-page dialog's client size with an event map, and with the altar page.
  static constexpr os::SIZE kEventMapSize{288, 274};
  static constexpr os::SIZE kAltarPageSize{750, 510};
  // Asks the window manager to make `hwnd` full-screen (_NET_WM_STATE) and
  // waits until it covers the screen; whether it does.
  bool MakeFullscreen(os::HWND hwnd);
  // WM_TRANSIENT_FOR of `hwnd`; 0 when it has none.
  os::HWND OwnerOf(os::HWND hwnd);
  // Key presses on `hwnd` (the focused game's window) are counted from now
  // on; whether `key` (an X key name, "e") was pressed there since.
  bool WatchKeys(os::HWND hwnd);
  bool SawKeyOn(os::HWND hwnd, const char* key);
  // Presses of the pointer's buttons on `hwnd` (a window whose presses no
  // other client takes, as the stand-in game's, or the Wine game, which
  // records its own) are counted from now on.
  bool WatchClicks(os::HWND hwnd);
  // Waits (bounded) for a press on a watched window; whether one came
  // since the last that was waited for.
  bool WaitForClickOn(os::HWND hwnd);
  // Waits (bounded) for a press at `point` (client coordinates) on a watched
  // window: the presses that came before it since the last that was waited
  // for; nothing when it did not come.
  std::optional<std::vector<os::POINT>> WaitForClickAt(os::HWND hwnd, os::POINT point);
  // The keys (Windows virtual-key codes) the Wine game received so far.
  std::vector<int> KeysOf(os::HWND wineGame);
  // Presses keys, as xdotool names them ("ctrl+shift+e").
  bool PressKeys(const std::string& keys);
  // Asks the compositor to leave `hwnd` out (_NET_WM_BYPASS_COMPOSITOR = 1),
  // as SDL and Proton games do when fullscreen.
  bool BypassCompositor(os::HWND hwnd);

  // How many events with this "x_event_id" the tracking server holds.
  int CountEvents(const std::string& eventId);
  // The day keys in the [report] section of the program copy's config.ini.
  std::vector<std::string> ReportedDayKeys() const;
  // Takes one day key out of that section, replacing the file atomically
  // as the program does.
  bool ForgetReport(const std::string& dayKey);

  // Whether the screen shows the page of the event-page dialog `page` painted:
  // our pages' titles are bright at the top of the page area, which is all
  // dark while the page loads (the loading animation sits lower).
  bool ShowsPagePainted(os::HWND page);
  // What the screen shows in `area` (root coordinates, clipped to the screen).
  Picture Capture(const os::RECT& area);
  Picture CaptureScreen();
  // What `hwnd` itself holds in `area` (root coordinates), covered or not:
  // windows keep their own contents under a compositor.
  Picture CaptureContents(os::HWND hwnd, const os::RECT& area);
  // Writes the picture as PNG; whether that worked.
  static bool SavePng(const Picture& picture, const std::filesystem::path& file);

 private:
  enum class Shown { kOrNot, kOnly };
  os::HWND FindProgramWindow(const std::wstring& title, os::SIZE clientSize, Shown shown);
  std::vector<os::HWND> TopLevelWindows();
  std::vector<os::HWND> ChildrenOf(os::HWND hwnd);
  bool HasProperty(os::HWND hwnd, const char* name);
  // Whether `hwnd` sits in the middle of its work area, where the program
  // puts its main window.
  bool IsCentredInWorkArea(os::HWND hwnd);
  bool IsCompositing();
  // The Wine game's record lines that start with `kind`, without it.
  std::vector<std::string> RecordOf(os::HWND game, std::string_view kind);
  bool IsRecording(os::HWND hwnd);
  // The presses on a watched window since the last call, in client coordinates.
  std::vector<os::POINT> TakeClicks(os::HWND hwnd);
  bool IsDesktopReady();
  Picture CaptureDrawable(os::HWND drawable, const os::RECT& area);
  std::vector<std::string> ProgramEnvironment() const;
  std::filesystem::path ConfigFile() const;

  testing_support::TempDir temp_;
  Desktop desktopKind_;
  testing_support::XvfbServer desktop_;
  _XDisplay* probe_;
  std::unique_ptr<os::DesktopWindows> windows_;
  testing_support::TrayerProcess trayer_;
  std::unique_ptr<Child> compositor_;  // none on a desktop without
  testing_support::ServicesProcess services_;
  std::filesystem::path program_;
  std::unique_ptr<services::EventStore> events_;
  // Declared last, so they end first, while the desktop and services run.
  std::vector<std::unique_ptr<Child>> programs_;
  std::unique_ptr<testing_support::WinePrefix> wine_;  // made for the first Wine game
  // A game the harness started; the Wine game records what it receives.
  struct RunningGame {
    std::unique_ptr<Child> child;
    std::filesystem::path record;  // empty for the stand-in
    std::size_t clicksSeen = 0;
  };
  std::map<os::HWND, RunningGame> games_;
  int gamesStarted_ = 0;
  int scale_ = 100;
};

}  // namespace app
