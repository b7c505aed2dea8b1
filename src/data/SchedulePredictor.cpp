#include "SchedulePredictor.h"

#include <string>
#include <system_error>

namespace data {

namespace {

std::int32_t StatusFrom(const schedule::EventState& state) {
  if (state.isUnderWay) {
    return kEventUnderWay;
  }
  return state.location.empty() ? kEventQuiet : kEventAnnounced;
}

}  // namespace

void SchedulePredictor::LoadModel(const std::filesystem::path& file, const LocalLog& log) {
  std::string error;
  std::optional<schedule::ScheduleModel> model;
  std::error_code ignored;
  if (std::filesystem::exists(file, ignored)) {
    model = schedule::ScheduleModel::Load(file, error);
    if (!model) {
      log.Write(error + "; the built-in schedule is used");
    }
  }
  if (!model) {
    model = schedule::ScheduleModel::BuiltIn(error);
  }
  std::lock_guard lock(mutex_);
  model_ = std::move(model);
}

void SchedulePredictor::Reset() {
  std::lock_guard lock(mutex_);
  lastAnswerMs_.reset();
  dueMs_ = {};
}

void SchedulePredictor::OnFreshAnswer(const ScheduleSnapshot& feed, std::int64_t nowMs) {
  std::lock_guard lock(mutex_);
  lastAnswerMs_ = nowMs;
  for (const WatchedEventInfo& info : kWatchedEvents) {
    const std::int64_t leftMs = feed.LeftTimeOf(info.event);
    dueMs_[IndexOf(info.event)] = leftMs >= 0 ? std::optional(nowMs + leftMs) : std::nullopt;
  }
}

ScheduleSnapshot SchedulePredictor::Complete(ScheduleSnapshot feed, std::int64_t nowMs) const {
  std::lock_guard lock(mutex_);
  if (!model_) {
    return feed;
  }
  const bool isSilent = IsFeedSilent(nowMs);
  for (const WatchedEventInfo& info : kWatchedEvents) {
    const std::optional<std::int64_t>& due = dueMs_[IndexOf(info.event)];
    if (info.isScheduled && (isSilent || (due && nowMs >= *due))) {
      Predict(feed, info.event, nowMs);
    }
  }
  return feed;
}

bool SchedulePredictor::IsFeedSilent(std::int64_t nowMs) const {
  return !lastAnswerMs_ || nowMs - *lastAnswerMs_ >= kSilenceMs;
}

void SchedulePredictor::Predict(ScheduleSnapshot& snapshot, WatchedEvent event, std::int64_t nowMs) const {
  if (const std::optional<schedule::EventState> state = model_->StateAt(event, nowMs)) {
    snapshot.Of(event) = {StatusFrom(*state), state->leftMs, state->location, true};
  }
}

}  // namespace data
