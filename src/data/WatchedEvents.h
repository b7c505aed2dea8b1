#pragma once

#include <array>
#include <cstddef>

#include "WatchedEvent.h"

namespace data {

using schedule::IndexOf;
using schedule::kWatchedEventCount;
using schedule::WatchedEvent;

// Everything that names one watched event, in the settings, the bar, the
// settings dialog, the reports and the event pages.
struct WatchedEventInfo {
  WatchedEvent event;
  // The event's kind: its settings key, page type, "x_page" and caption skins.
  const char* kind;
  const char* title;         // as the bar names it
  const char* optionName;    // the bar's entry
  const char* checkBoxName;  // its switch in the settings dialog
  const char* closedSkin;
  const char* openSkin;  // nullptr: the look follows no status
  const char* clickEvent;
  const char* clickKey;
  const char* exposureEvent;
  const char* exposureKey;
  // Has a status, a count-down, a ring and an event map; the altars have none.
  bool isScheduled;
  // An unknown left time hides the count-down (else it shows empty).
  bool hidesUnknownTime;
};

inline constexpr std::array<WatchedEventInfo, kWatchedEventCount> kWatchedEvents{{
    {WatchedEvent::kHelltide, "helltide", "地狱狂潮", "helltide_option", "cb_helltide", "btn_helltide_close",
     "btn_helltide_open", "web_diablo4_icon_click", "web_diablo4_icon_click_helltide", "web_diablo4_icon_exposure",
     "web_diablo4_icon_exposure_helltide", true, false},
    {WatchedEvent::kLegion, "legion", "军团事件", "legion_option", "cb_legion", "btn_legion_close",
     "btn_legion_open", "web_diablo4_icon_click", "web_diablo4_icon_click_legion", "web_diablo4_icon_exposure",
     "web_diablo4_icon_exposure_legion", true, true},
    {WatchedEvent::kWorldBoss, "worldboss", "世界BOSS", "worldboss_option", "cb_worldboss", "btn_worldboss_close",
     "btn_worldboss_open", "web_diablo4_icon_click", "web_diablo4_icon_click_worldboss", "web_diablo4_icon_exposure",
     "web_diablo4_icon_exposure_worldboss", true, true},
    {WatchedEvent::kLilith, "lilith", "莉莉丝祭坛", "lilith_option", "cb_lilith", "btn_lilith", nullptr,
     "diablo4_icon_click", "diablo4_icon_click_lilith", "diablo4_icon_exposure", "diablo4_icon_exposure_lilith",
     false, false},
}};

constexpr const WatchedEventInfo& InfoOf(WatchedEvent event) { return kWatchedEvents[IndexOf(event)]; }

// Each row sits at its event's index.
static_assert([] {
  for (std::size_t i = 0; i < kWatchedEvents.size(); ++i) {
    if (IndexOf(kWatchedEvents[i].event) != i) {
      return false;
    }
  }
  return true;
}());

}  // namespace data
