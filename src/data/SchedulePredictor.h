#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>

#include "LocalLog.h"
#include "ScheduleModel.h"
#include "ScheduleSnapshot.h"

namespace data {

// Fills in what the event feed cannot tell from the game's cadence: every
// event until the feed first answers (the first poll waits 1 to 10 s, and
// the bar shows count-downs from its first paint) and while no poll has
// succeeded for five minutes, and an event whose count-down reached zero
// without a fresh answer. A fresh answer ends every prediction at once.
// Times are ms since 1970 UTC. Any thread may call any member.
class SchedulePredictor {
 public:
  static constexpr std::int64_t kSilenceMs = 5 * 60 * 1000;

  // The model: `file` when it exists and reads as one (else a line in `log`
  // says why), otherwise the built-in one. Without a model nothing is
  // predicted.
  void LoadModel(const std::filesystem::path& file, const LocalLog& log);

  // Forgets every answer: the feed has not answered yet.
  void Reset();
  // A poll read whole at `nowMs`, with the values it gave.
  void OnFreshAnswer(const ScheduleSnapshot& feed, std::int64_t nowMs);

  // `feed` with the model's values for each event it cannot tell at `nowMs`.
  ScheduleSnapshot Complete(ScheduleSnapshot feed, std::int64_t nowMs) const;

 private:
  bool IsFeedSilent(std::int64_t nowMs) const;
  void Predict(ScheduleSnapshot& snapshot, WatchedEvent event, std::int64_t nowMs) const;

  mutable std::mutex mutex_;
  std::optional<schedule::ScheduleModel> model_;
  std::optional<std::int64_t> lastAnswerMs_;
  // When each event's count-down of the last answer reaches zero.
  std::array<std::optional<std::int64_t>, kWatchedEventCount> dueMs_;
};

}  // namespace data
