#pragma once

#include <memory>

#include "Clipboard.h"
#include "DiabloIVDataManager.h"
#include "GameFollowing.h"
#include "SCheckBox.h"
#include "SHostWnd.h"
#include "SSliderBar.h"

namespace ui {

// The small dialog the bar's logo opens: the watched events, the bar's
// opacity, the scale of the program's windows and the share button that
// copies the home page's address. Every change is stored at once and
// announced to the bar (the data manager's target window); a new scale is
// applied once the slider rests, so the windows do not grow under a drag. Made hidden once by the bar and only shown and hidden
// afterwards. UI thread only.
class DiabloIVSettingDlg : public toolkit::SHostWnd {
 public:
  DiabloIVSettingDlg();

  // True until the user drags the dialog; the bar moves it with the game meanwhile.
  bool FollowsGame() const { return following_.FollowsGame(); }

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  void OnInitDialog();
  bool OnOpacityChanged(toolkit::EventArgs& event);
  bool OnScaleMoved(toolkit::EventArgs& event);
  // Stores and applies the slider's scale; while it is still held, waits
  // for it to be let go.
  void ApplyScale();
  void ShowScale(int percent);
  void OnSwitchChanged(toolkit::EventArgs& args, data::WatchedEvent event);
  void OnShare();
  void OnShareTick();
  void ShowShareCountdown();
  // Tells the bar, when it is known.
  static void Announce(os::UINT message);

  toolkit::SWindow* wnd_ = nullptr;
  toolkit::SSliderBar* slider_ = nullptr;
  toolkit::SWindow* opacityNumber_ = nullptr;
  toolkit::SSliderBar* scaleSlider_ = nullptr;
  toolkit::SWindow* scaleNumber_ = nullptr;
  toolkit::SWindow* share_ = nullptr;
  GameFollowing following_;
  int shareCountdown_;
  std::unique_ptr<os::Clipboard> clipboard_;
};

}  // namespace ui
