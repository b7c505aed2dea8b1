#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "AltarDecoder.h"
#include "Analytics.h"
#include "CSingleton.h"
#include "Clock.h"
#include "DefaultProperties.h"
#include "EventSchedule.h"
#include "HttpResponse.h"
#include "LifetimeGuard.h"
#include "LocalLog.h"
#include "ReportLog.h"
#include "SchedulePredictor.h"
#include "ScheduleSnapshot.h"
#include "SettingsStore.h"
#include "StopFlag.h"
#include "WatchedEvents.h"
#include "WindowTypes.h"

namespace data {

// Posted to the target window after each poll that was read completely
// (both parameters 0); the receiver reads GetScheduleSnapshot.
constexpr os::UINT UM_SCHEDULE_UPDATED = 0x4002;

// Adds a report's own properties to its bag; runs on an HTTP worker thread,
// so it must own (capture by value) whatever it reads.
using ReportFiller = std::function<void(telemetry::PropertiesBase*)>;

// What the data manager is pointed at. FromSettings gives the program's own.
struct DataManagerOptions {
  std::string apiHost;       // name[:port] of the event API
  std::string downloadHost;  // name[:port] of the altar file's host
  std::string altarKey;
  std::string altarIv;
  std::filesystem::path configFolder;  // where config.ini lives
  std::shared_ptr<os::Clock> clock;    // all waiting of the worker threads
  std::filesystem::path logFile;       // failures; "" writes them to a terminal only

  static DataManagerOptions FromSettings();
};

// The one owner of the program's event data: settings, the event schedule
// polled from the API host, the decrypted altar positions. Runs the schedule
// thread (polls while the target window is visible) and the position thread
// (downloads the altar file once per Init). Worker threads reach windows only
// by posting UM_SCHEDULE_UPDATED. A failed poll, a failed altar download and
// a settings file that cannot be saved each leave a line in the local log.
//
//   auto& manager = DiabloIVDataManager::GetInstance();
//   manager.Init();
//   manager.SetTargetWindow(overlay);
//
// Destruction (at process exit for the instance) stops and joins both
// threads, cancelling a transfer in progress at once.
class DiabloIVDataManager : public CSingleton<DiabloIVDataManager> {
 public:
  DiabloIVDataManager();
  explicit DiabloIVDataManager(DataManagerOptions options);
  virtual ~DiabloIVDataManager();

  // UI thread. Reads the settings, resets the left times and (re)starts
  // both worker threads; a second call restarts them.
  void Init();

  // UI thread.
  void SetTargetWindow(os::HWND hwnd) { targetHwnd_ = hwnd; }
  os::HWND GetTargetWindow() const { return targetHwnd_; }

  // Settings, UI thread.
  std::int32_t GetAlpha() const { return settings_.GetAlpha(); }
  void SetAlpha(std::int32_t percent) { settings_.SetAlpha(percent); }
  // The opacity as the toolkit's alpha text: 100 gives "255", 50 gives "127".
  std::wstring GetAlphaText() const;
  // An event's watch switch (nonzero means watched); set like the opacity.
  std::int32_t GetWatchOption(WatchedEvent event) const { return settings_.GetWatchOption(event); }
  void SetWatchOption(WatchedEvent event, std::int32_t on) { settings_.SetWatchOption(event, on); }
  std::int32_t GetRemindMinutes() const { return settings_.GetRemindMinutes(); }
  void SetRemindMinutes(std::int32_t minutes) { settings_.SetRemindMinutes(minutes); }
  // The player's own scale of the windows in percent (SettingsStore::kLowestScale..kHighestScale).
  std::int32_t GetScale() const { return settings_.GetScale(); }
  void SetScale(std::int32_t percent) { settings_.SetScale(percent); }
  // The global hotkey's keys (SettingsStore::GetHotkey); empty when off.
  const std::wstring& GetHotkey() const { return settings_.GetHotkey(); }

  // One poll after a random delay of 1 to 10 s (schedule thread). True when
  // the API answered 200; false also when the stop flag cut the delay short.
  bool RefreshSchedule();
  // Reads a poll's body; tells the target window when it was read whole.
  void ParseSchedule(const std::string& body);
  // The bar's status tick, once a second in this order: count down, then choose the
  // poll interval from the nearest change.
  void TickSecond() { schedule_.TickSecond(); }
  void AdjustInterval();
  std::int32_t GetPollInterval() const { return pollInterval_; }

  // Any thread.
  // The feed's values, with predictions from the game's cadence for the
  // events it cannot tell (marked in the snapshot). An event's single
  // values are the snapshot's StatusOf and LeftTimeOf.
  ScheduleSnapshot GetScheduleSnapshot() const;
  // 0 when the last poll was answered 200 (or none was made), else its status.
  std::int32_t GetLastFetchStatus() const { return schedule_.GetLastFetchStatus(); }
  std::wstring GetEventDataJson();

  // Fetches and decrypts the altar file (position thread).
  void DownloadPositionData();
  // The decrypted altar text, "{}" until a download succeeds; waits while
  // a download runs, so never on the UI thread.
  std::wstring GetPositionText() const;
  // Hands `answer` the altar text once no download runs: at once on the
  // calling thread, or on the position thread when the running download
  // ends. `isAnswered` is false when the download got no answer from the
  // server (or too many wait already). Never waits itself.
  using PositionAnswer = std::function<void(const std::wstring& text, bool isAnswered)>;
  void WhenPositionTextReady(PositionAnswer answer);
  // The player's own altar marks in config.ini. UI thread.
  std::wstring GetUserPositionData() const { return settings_.GetUserPositionData(); }
  bool SetUserPositionData(const std::wstring& text) { return settings_.SetUserPositionData(text); }

  // Where failures leave their line; any thread.
  const LocalLog& GetLog() const { return log_; }

  // The numeric address of the API host, "" until resolved or when it failed.
  std::string GetApiHostAddress() const;

  // Usage reports, stamped with the API host's clock when it answers and
  // the local clock otherwise. Each returns at once and finishes on an HTTP
  // worker thread. A daily report goes out at most once per local calendar
  // day per day key (kept in section "report" of config.ini); a day key that
  // could change other lines of that file is neither kept nor sent. UI thread.
  void ReportDaily(const std::string& eventName, const std::string& dayKey, ReportFiller filler = {});
  // A page's report request: a JSON object whose text member "x_event_id"
  // names the event and the day key; any other text is ignored.
  void ReportPageEvent(const std::string& text);

 private:
  void StartScheduleThread();
  void StartPositionThread();
  void RunSchedule();
  bool IsTargetVisible() const;
  // Waits the poll interval in one-second steps; returns false when stopped.
  bool WaitForNextPoll();
  // Reports the outcome of every poll, successful or not.
  void ReportRequest(const net::Response& response);
  // Asks the API host for its clock (waiting at most 3 s; the local clock
  // otherwise) and hands the report time to `report` on an HTTP worker
  // thread, unless the manager is gone by then.
  void WithReportTime(std::function<void(std::int64_t)> report);
  void Track(std::int32_t channel, const std::string& eventName, telemetry::DefaultProperties& bag) const;
  std::string PollUrl() const;
  std::string ServerTimeUrl() const;
  std::string PositionUrl() const;

  // Writes one line about a failed poll or altar download, unless it failed
  // because the manager is stopping.
  void LogFailedTransfer(const char* what, const std::string& url, const net::Response& response) const;
  // Whether `dayKey` was reported on the local day of `time`. Any thread.
  bool IsReportedOn(const std::string& dayKey, std::int64_t time) const;
  // Marks `dayKey` under way; false when it already is.
  bool BeginReport(const std::string& dayKey);
  void EndReport(const std::string& dayKey);
  // The download's end: the new text when there is one, then the waiters.
  void SettlePositionText(std::optional<std::wstring> text, bool isAnswered);

  const DataManagerOptions options_;
  const std::filesystem::path configFile_;
  const AltarDecoder altarDecoder_;
  const LocalLog log_;
  const ReportLog reportLog_;
  std::atomic<telemetry::Analytics*> analytics_{nullptr};
  std::mt19937 random_;  // schedule thread only, seeded by Init
  mutable std::mutex addressMutex_;
  std::string apiHostAddress_;
  std::atomic<os::HWND> targetHwnd_{0};
  SettingsStore settings_{&log_};
  EventSchedule schedule_;
  SchedulePredictor predictor_;
  std::thread scheduleThread_;
  std::thread positionThread_;
  // Guard the altar text and the download's state; held only briefly, never
  // during the transfer.
  mutable std::mutex positionMutex_;
  mutable std::condition_variable positionSettled_;
  std::wstring positionText_ = L"{}";
  bool isPositionDownloading_ = false;
  std::vector<PositionAnswer> positionWaiters_;
  os::StopFlag stop_;      // asks the schedule thread to end
  os::StopFlag shutdown_;  // set once, when the manager goes away
  std::atomic<bool> intervalChanged_{false};
  std::atomic<std::int32_t> pollInterval_{0};
  // The ticker's last choice; cleared when the poll interval is reset so
  // the next tick chooses again.
  std::atomic<std::int32_t> lastChosenInterval_{0};
  std::mutex reportsMutex_;
  std::set<std::string> reportsUnderWay_;  // day keys waiting for their time
  os::LifetimeGuard reportsGuard_;         // report completions still to come
};

}  // namespace data
