// Baselines for the data layer: reading a poll's document, handing the
// document to a page, and one write-through of a setting.
#include <benchmark/benchmark.h>

#include <string>

#include "EventSchedule.h"
#include "PrivateProfile.h"
#include "TempDir.h"

namespace {

const std::string kTypicalDocument =
    R"({"code":0,"helltideStatus":true,"helltideLeftTime":2153000,"legionStatus":false,)"
    R"("legionLeftTime":754000,"worldBossStatus":false,"worldBossLeftTime":3125000,)"
    R"("worldBossLocation":"Saraan Caldera","currrentTime":1765771200000})";

void BM_ParseEventDocument(benchmark::State& state) {
  data::EventSchedule schedule;
  for (auto _ : state) {
    benchmark::DoNotOptimize(schedule.Parse(kTypicalDocument));
  }
}
BENCHMARK(BM_ParseEventDocument);

void BM_GetEventDataJson(benchmark::State& state) {
  data::EventSchedule schedule;
  schedule.Parse(kTypicalDocument);
  for (auto _ : state) {
    benchmark::DoNotOptimize(schedule.GetEventDataJson());
  }
}
BENCHMARK(BM_GetEventDataJson);

// A config.ini as a player's would look after some weeks of use.
void BM_SettingsWrite(benchmark::State& state) {
  testing_support::TempDir folder;
  const auto file = folder / "config.ini";
  os::WritePrivateProfileString(L"emberwatch", L"helltide", L"1", file);
  os::WritePrivateProfileString(L"emberwatch", L"user_position_data", L"{\"coordinate\":[[120,340],[560,780]]}", file);
  for (int key = 0; key < 20; ++key) {
    os::WritePrivateProfileString(L"report", L"web_diablo4_report_" + std::to_wstring(key), L"1765771200000", file);
  }
  int alpha = 10;
  for (auto _ : state) {
    alpha = alpha == 100 ? 10 : alpha + 10;
    benchmark::DoNotOptimize(os::WritePrivateProfileString(L"emberwatch", L"alpha", std::to_wstring(alpha), file));
  }
}
BENCHMARK(BM_SettingsWrite)->Unit(benchmark::kMicrosecond);

}  // namespace
