#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>

namespace ui {

class OstrelBrowserDialog;

// The numbered commands a page may send its event-page dialog (as command
// notifications): 1 closes the page; 5 reads a jump ({"url", "jump_type",
// "box_size", "box_title"}) and does nothing more; 6 resizes the dialog to
// "box_size" [width, height] plus its 34-pixel frame and centres it on its
// owner (or on the work area when the owner is hidden or minimised).
// Arguments are JSON texts; 5 and 6 fail on anything else.
//
// Made and owned by its dialog. UI thread only.
class WebCommandManager {
 public:
  explicit WebCommandManager(OstrelBrowserDialog* dialog);

  // Whether the command exists and succeeded.
  bool Execute(std::int32_t number, const std::string& argument);
  // Navigation and address changes pass through unchanged.
  bool OnUrlChanged(const std::wstring& address);
  bool OnNavigate(std::int32_t transition, const std::wstring& address);

 private:
  bool ResizeAndCentre(const std::string& argument);

  std::unordered_map<std::int32_t, std::function<bool(const std::string&)>> commands_;
  OstrelBrowserDialog* dialog_;
};

}  // namespace ui
