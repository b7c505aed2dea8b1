#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "DesktopWindows.h"
#include "IToolTip.h"
#include "SHostWnd.h"

namespace controls {

// The tooltip of one host window: a small top-most window that never takes
// the focus, built from "LAYOUT:xml_tip". It appears 500 ms after the
// pointer comes to rest on the area of a window with a tip (moving on inside
// the area does not postpone it), 18 pixels below the pointer and inside the
// work area of the owner's monitor, and goes on leaving the area, on any
// button press or release, or when cleared.
//
// A tip text is plain text ("\n" as two characters breaks the line), a whole
// tip layout (markup whose first element is <soui>), or other markup whose
// first element becomes a child of the tip's root. Markup that does not
// parse shows as plain text.
//
// Made and destroyed by SKsToolTipFactory; loop thread only. `desktop` is
// shared with the factory and answers the pointer and work-area queries.
class SKsTipCtrl : public toolkit::SHostWnd, public toolkit::IToolTip {
 public:
  static constexpr std::string_view kLayout = "LAYOUT:xml_tip";
  static constexpr unsigned int kShowDelayMs = 500;
  // Layout pixels below the pointer.
  static constexpr int kPointerOffset = 18;
  // The show delay, and a timer that hides the tip.
  static constexpr std::uintptr_t kShowTimer = 1;
  static constexpr std::uintptr_t kHideTimer = 2;

  SKsTipCtrl(os::HWND owner, std::shared_ptr<os::DesktopWindows> desktop);

  // IToolTip
  bool PreTranslateMessage(const toolkit::ToolTipMessage& message) override;
  void UpdateTip(const toolkit::TipId& id, const os::RECT& rect, std::wstring_view text, int scale) override;
  void ClearTip() override;
  void RelayEvent(const toolkit::ToolTipMessage& message) override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  void OnPointerMove(const toolkit::ToolTipMessage& message);
  void RestartDelay();
  // Shows the tip, built anew when its text changed; nothing while shown or without text.
  void Show();
  void Hide();
  void BuildContent();
  // Replaces the tree with the tip layout's; false when it cannot be loaded.
  bool InitFromTipLayout();
  void AddMarkupChild(const pugi::xml_node& element);
  // `position` moved left and up as far as the tip must to stay inside the work area.
  os::POINT Clamped(os::POINT position) const;

  os::HWND owner_;
  std::shared_ptr<os::DesktopWindows> desktop_;
  toolkit::TipId id_;
  os::RECT rect_;
  // The owner's scale: its points are layout pixels at that scale.
  toolkit::ScreenScale ownerScale_;
  std::wstring text_;
  bool isContentChanged_ = false;
  // Screen coordinates, already below the pointer.
  os::POINT position_;
  std::uint32_t delayStart_ = 0;
};

}  // namespace controls
