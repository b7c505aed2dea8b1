#include "NamedIds.h"

#include <algorithm>

namespace app {

namespace {

constexpr int kFirstId = 65536;

// In id order.
constexpr const char* kNames[] = {
    "btn_min",           "btn_close",       "tooltip",         "tray_008",
    "wnd",               "btn_logo",        "helltide_option", "worldboss_option",
    "legion_option",     "lilith_option",   "progress_value",  "progress_control",
    "error_text",        "btn_cancel",      "layout_content",  "cb_helltide",
    "cb_worldboss",      "cb_legion",       "cb_lilith",       "opacity_num",
    "slider_opacity",    "btn_share",       "caption_logo",    "img_caption_title",
    "btn_max",           "browser_dlg_web_page", "browser_dlg_loading", "text_loading",
    "browser_dlg_browser", "watermark",     "browser_dlg_web_page_failed", "reset_load_btn",
    "txt_tip",           "actived",         "btn_helltide",    "helltide_status",
    "helltide_title_black", "helltide_title", "helltide_time_black", "helltide_time",
};

}  // namespace

std::vector<std::pair<std::string, int>> NamedIdTable() {
  std::vector<std::pair<std::string, int>> table;
  int id = kFirstId;
  for (const char* name : kNames) {
    table.emplace_back(name, id++);
  }
  std::sort(table.begin(), table.end());
  return table;
}

}  // namespace app
