// Baselines for the data layer: reading a poll's document, handing the
// document to a page, one write-through of a setting, and the settings read
// at start from a very large settings file.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "EventSchedule.h"
#include "PrivateProfile.h"
#include "SettingsStore.h"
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

// What start-up reads (the five settings) from a 14 MB config.ini that
// months of page marks and reports have grown, written a day ago.
void BM_SettingsLoadLargeFile(benchmark::State& state) {
  testing_support::TempDir folder;
  const auto file = folder / "config.ini";
  std::string text = "[emberwatch]\nalpha=80\nhelltide=1\nlegion=1\nworldboss=1\nlilith=1\n[report]\n";
  for (int key = 0; text.size() < 14'000'000; ++key) {
    text += "web_diablo4_report_" + std::to_string(key) + "=1765771200000\n";
  }
  std::ofstream(file) << text;
  const auto dayAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours{24};
  data::SettingsStore store;
  int run = 0;
  for (auto _ : state) {
    // Another time each run, so every start finds a file it has not read.
    state.PauseTiming();
    std::filesystem::last_write_time(file, dayAgo - std::chrono::seconds{++run});
    state.ResumeTiming();
    store.Load(file);
    benchmark::DoNotOptimize(store.GetAlpha());
  }
}
BENCHMARK(BM_SettingsLoadLargeFile)->Unit(benchmark::kMillisecond);

}  // namespace
