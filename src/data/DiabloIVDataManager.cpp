#include "DiabloIVDataManager.h"

#include "Channels.h"
#include "Config.h"
#include "HttpRequests.h"
#include "LocalTime.h"
#include "ModulePath.h"
#include "PageEvent.h"
#include "ServerTime.h"
#include "TextConversion.h"
#include "WindowApi.h"

namespace data {

namespace {

using std::chrono::milliseconds;

constexpr milliseconds kStep{1000};
constexpr std::int32_t kMinPollDelayMs = 1000;
constexpr std::int32_t kMaxExtraPollDelayMs = 9000;
constexpr const char* kPollPath = "/api/diabloiv/cache/operate";
constexpr const char* kPositionPath = "/Tools/position.bytes";
constexpr const char* kServerTimePath = "/api/diabloiv/base/get-time";
constexpr const char* kGameName = "DiabloIV";
// Queries for the altar text that wait for the download at most at once.
constexpr std::size_t kMaxPositionWaiters = 64;
constexpr const char* kConfigFileName = "config.ini";
// A model of the game's cadence that replaces the built-in one, beside config.ini.
constexpr const char* kScheduleFileName = "schedule.json";

// A report waits for the server's clock only briefly: a stalled API host
// would otherwise hold every report back for the whole GET bound (and lose
// it at exit), when the local clock serves just as well.
net::TransferLimits ServerTimeLimits() {
  net::TransferLimits limits;
  limits.connectTimeout = std::chrono::seconds{3};
  limits.lowSpeedTime = std::chrono::seconds{3};
  limits.totalTimeout = std::chrono::seconds{3};
  return limits;
}

// The poll interval for the nearest change: ten minutes when nothing is
// near, every 30 s within ten minutes, every 10 s within a minute or overdue.
std::int32_t IntervalFor(std::int64_t smallestLeftTime) {
  if (smallestLeftTime > 600000) {
    return 600000;
  }
  if (smallestLeftTime > 60000) {
    return 30000;
  }
  return 10000;
}

void JoinIfRunning(std::thread& thread) {
  if (thread.joinable()) {
    thread.join();
  }
}

}  // namespace

DataManagerOptions DataManagerOptions::FromSettings() {
  return {config::ApiHost(),
          config::DownloadHost(),
          config::AltarKey(),
          config::AltarIv(),
          os::WritableFolder(os::FolderKind::Config),
          std::make_shared<os::SystemClock>(),
          LocalLog::DefaultPath()};
}

DiabloIVDataManager::DiabloIVDataManager() : DiabloIVDataManager(DataManagerOptions::FromSettings()) {}

DiabloIVDataManager::DiabloIVDataManager(DataManagerOptions options)
    : options_(std::move(options)),
      configFile_(options_.configFolder / kConfigFileName),
      altarDecoder_(options_.altarKey, options_.altarIv),
      log_(options_.logFile),
      reportLog_(configFile_, &log_) {}

DiabloIVDataManager::~DiabloIVDataManager() {
  reportsGuard_.Invalidate();
  shutdown_.Set();
  stop_.Set();
  net::WakeTransfers();
  JoinIfRunning(scheduleThread_);
  JoinIfRunning(positionThread_);
}

void DiabloIVDataManager::Init() {
  telemetry::Analytics* analytics = telemetry::Analytics::GetInstance();
  analytics->Init();
  analytics_ = analytics;
  settings_.Load(configFile_);
  schedule_.ResetLeftTimes();
  predictor_.LoadModel(options_.configFolder / kScheduleFileName, log_);
  predictor_.Reset();
  StartScheduleThread();
  StartPositionThread();
}

void DiabloIVDataManager::StartScheduleThread() {
  stop_.Set();
  net::WakeTransfers();
  JoinIfRunning(scheduleThread_);
  stop_.Clear();
  // Seeded only while no schedule thread draws from it.
  random_.seed(std::random_device{}());
  scheduleThread_ = std::thread([this] { RunSchedule(); });
}

void DiabloIVDataManager::StartPositionThread() {
  JoinIfRunning(positionThread_);
  {
    std::lock_guard lock(positionMutex_);
    isPositionDownloading_ = true;
  }
  positionThread_ = std::thread([this] { DownloadPositionData(); });
}

void DiabloIVDataManager::RunSchedule() {
  const std::string address = net::ResolveHostAddress(options_.apiHost, {}, &stop_.Atomic());
  {
    std::lock_guard lock(addressMutex_);
    apiHostAddress_ = address;
  }
  pollInterval_ = 0;
  lastChosenInterval_ = 0;
  while (!stop_.IsSet()) {
    if (!IsTargetVisible()) {
      options_.clock->SleepFor(kStep, stop_);
      continue;
    }
    RefreshSchedule();
    if (!WaitForNextPoll()) {
      return;
    }
  }
}

bool DiabloIVDataManager::IsTargetVisible() const {
  const os::HWND target = targetHwnd_;
  return target != 0 && os::IsWindow(target) && os::IsWindowVisible(target);
}

bool DiabloIVDataManager::WaitForNextPoll() {
  // Whole seconds plus one, cut short at once by a shorter new interval.
  for (std::int64_t remaining = pollInterval_; remaining >= 0; remaining -= kStep.count()) {
    if (stop_.IsSet()) {
      return false;
    }
    if (intervalChanged_ && remaining > pollInterval_) {
      intervalChanged_ = false;
      return true;
    }
    options_.clock->SleepFor(kStep, stop_);
  }
  return true;
}

bool DiabloIVDataManager::RefreshSchedule() {
  std::uniform_int_distribution<std::int32_t> extraDelay(0, kMaxExtraPollDelayMs);
  if (!options_.clock->SleepFor(milliseconds{kMinPollDelayMs + extraDelay(random_)}, stop_)) {
    return false;
  }
  const net::Response response = net::Get(PollUrl(), {}, &stop_.Atomic());
  ReportRequest(response);
  if (response.status_code != 200) {
    LogFailedTransfer("poll", PollUrl(), response);
    schedule_.RecordPollStatus(static_cast<std::int32_t>(response.status_code));
    return false;
  }
  schedule_.RecordPollStatus(0);
  ParseSchedule(response.text);
  return true;
}

ScheduleSnapshot DiabloIVDataManager::GetScheduleSnapshot() const {
  return predictor_.Complete(schedule_.GetSnapshot(), options_.clock->NowMs());
}

void DiabloIVDataManager::ReportRequest(const net::Response& response) {
  WithReportTime([this, status = response.status_code, error = response.error](std::int64_t time) {
    telemetry::DefaultProperties bag;
    bag.SetString("local_time", FormatLocalTime(time));
    bag.SetString("target_ip", GetApiHostAddress());
    bag.SetString("target_url", PollUrl());
    bag.SetInt("remaining_time", pollInterval_);
    bag.SetInt("http_status_code", static_cast<std::int32_t>(status));
    bag.SetInt("request_err_code", error.code);
    bag.SetString("request_err_message", error.message);
    bag.SetString("game_name", kGameName);
    Track(telemetry::kRequestChannel, "gearloft_request", bag);
  });
}

void DiabloIVDataManager::ReportDaily(const std::string& eventName, const std::string& dayKey,
                                      ReportFiller filler) {
  // The day limit is asked first, by the local clock, and a key already
  // under way waits for nothing: a page's storm of one report costs one
  // time request, not one per call.
  if (!ReportLog::IsUsableKey(dayKey) || IsReportedOn(dayKey, options_.clock->NowMs()) || !BeginReport(dayKey)) {
    return;
  }
  WithReportTime([this, eventName, dayKey, filler = std::move(filler)](std::int64_t time) {
    if (!IsReportedOn(dayKey, time)) {
      telemetry::DefaultProperties bag;
      bag.SetString("local_time", FormatLocalTime(time));
      if (filler) {
        filler(&bag);
      }
      Track(telemetry::kEventChannel, eventName, bag);
      reportLog_.RecordReport(dayKey, time);
    }
    EndReport(dayKey);
  });
}

bool DiabloIVDataManager::IsReportedOn(const std::string& dayKey, std::int64_t time) const {
  const std::int64_t last = reportLog_.LastReportTime(dayKey);
  return last != 0 && LocalDayOf(time).Contains(last);
}

bool DiabloIVDataManager::BeginReport(const std::string& dayKey) {
  std::lock_guard lock(reportsMutex_);
  return reportsUnderWay_.insert(dayKey).second;
}

void DiabloIVDataManager::EndReport(const std::string& dayKey) {
  std::lock_guard lock(reportsMutex_);
  reportsUnderWay_.erase(dayKey);
}

void DiabloIVDataManager::ReportPageEvent(const std::string& text) {
  if (const std::optional<std::string> eventId = PageEventId(text)) {
    ReportDaily(*eventId, *eventId);
  }
}

void DiabloIVDataManager::WithReportTime(std::function<void(std::int64_t)> report) {
  net::GetAsync(
      ServerTimeUrl(),
      reportsGuard_.Wrap([this, report = std::move(report)](net::Response reply) {
        report(ParseServerTime(reply).value_or(options_.clock->NowMs()));
      }),
      ServerTimeLimits());
}

void DiabloIVDataManager::Track(std::int32_t channel, const std::string& eventName,
                                telemetry::DefaultProperties& bag) const {
  if (telemetry::Analytics* analytics = analytics_) {
    analytics->Track(channel, telemetry::kDatagramTransport, eventName, &bag);
  }
}

void DiabloIVDataManager::ParseSchedule(const std::string& body) {
  if (!schedule_.Parse(body)) {
    return;
  }
  predictor_.OnFreshAnswer(schedule_.GetSnapshot(), options_.clock->NowMs());
  if (const os::HWND target = targetHwnd_; target != 0) {
    os::PostMessage(target, UM_SCHEDULE_UPDATED, 0, 0);
  }
}

void DiabloIVDataManager::AdjustInterval() {
  const std::int32_t interval = IntervalFor(schedule_.SmallestLeftTime());
  if (lastChosenInterval_.exchange(interval) != interval) {
    intervalChanged_ = true;
    pollInterval_ = interval;
  }
}

std::wstring DiabloIVDataManager::GetEventDataJson() { return os::AnsiToWide(schedule_.GetEventDataJson()); }

std::wstring DiabloIVDataManager::GetAlphaText() const {
  return std::to_wstring(static_cast<int>(static_cast<float>(GetAlpha()) / 100 * 255));
}

void DiabloIVDataManager::DownloadPositionData() {
  const net::Response response = net::Get(PositionUrl(), {}, &shutdown_.Atomic());
  std::optional<std::wstring> text;
  if (response.status_code != 200) {
    LogFailedTransfer("altar download", PositionUrl(), response);
  } else {
    const std::optional<std::string> plaintext = altarDecoder_.Decode(response.text);
    if (!plaintext) {
      log_.Write("altar download of " + PositionUrl() + " failed: the file cannot be decrypted");
    }
    text = plaintext ? os::AnsiToWide(*plaintext) : L"{}";
  }
  SettlePositionText(std::move(text), response.status_code != 0);
}

void DiabloIVDataManager::SettlePositionText(std::optional<std::wstring> text, bool isAnswered) {
  std::vector<PositionAnswer> waiters;
  std::wstring settled;
  {
    std::lock_guard lock(positionMutex_);
    if (text) {
      positionText_ = std::move(*text);
    }
    isPositionDownloading_ = false;
    waiters.swap(positionWaiters_);
    settled = positionText_;
  }
  positionSettled_.notify_all();
  for (const PositionAnswer& waiter : waiters) {
    waiter(settled, isAnswered);
  }
}

void DiabloIVDataManager::LogFailedTransfer(const char* what, const std::string& url,
                                            const net::Response& response) const {
  if (shutdown_.IsSet() || stop_.IsSet()) {
    return;
  }
  const std::string reason = response.status_code != 0
                                 ? "HTTP status " + std::to_string(response.status_code)
                                 : response.error.message + " (libcurl error " + std::to_string(response.error.code) + ")";
  log_.Write(std::string(what) + " of " + url + " failed: " + reason);
}

std::wstring DiabloIVDataManager::GetPositionText() const {
  std::unique_lock lock(positionMutex_);
  positionSettled_.wait(lock, [this] { return !isPositionDownloading_; });
  return positionText_;
}

void DiabloIVDataManager::WhenPositionTextReady(PositionAnswer answer) {
  std::unique_lock lock(positionMutex_);
  if (isPositionDownloading_ && positionWaiters_.size() < kMaxPositionWaiters) {
    positionWaiters_.push_back(std::move(answer));
    return;
  }
  const std::wstring text = positionText_;
  const bool isAnswered = !isPositionDownloading_;
  lock.unlock();
  answer(text, isAnswered);
}

std::string DiabloIVDataManager::GetApiHostAddress() const {
  std::lock_guard lock(addressMutex_);
  return apiHostAddress_;
}

std::string DiabloIVDataManager::PollUrl() const { return "http://" + options_.apiHost + kPollPath; }

std::string DiabloIVDataManager::ServerTimeUrl() const { return "http://" + options_.apiHost + kServerTimePath; }

std::string DiabloIVDataManager::PositionUrl() const { return "http://" + options_.downloadHost + kPositionPath; }

}  // namespace data
