#include "DiabloIVSettingDlg.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "Config.h"
#include "SApplication.h"
#include "TextConversion.h"
#include "Translation.h"
#include "UiMessages.h"
#include "WindowApi.h"

namespace ui {

namespace {

constexpr std::uintptr_t kShareTimer = 1;
constexpr unsigned kShareTickMs = 1000;
constexpr int kShareSeconds = 3;
// A moved scale slider is applied once it has rested this long.
constexpr std::uintptr_t kScaleTimer = 2;
constexpr unsigned kScaleRestMs = 400;
// The scales offered go in steps of this many percent.
constexpr int kScaleStep = 10;

data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

std::wstring Number(int value) { return std::to_wstring(value); }

int ScaleStep(int percent) {
  return std::clamp((percent + kScaleStep / 2) / kScaleStep * kScaleStep, data::SettingsStore::kLowestScale,
                    data::SettingsStore::kHighestScale);
}

std::wstring CopiedText(int secondsLeft) {
  wchar_t text[32];
  std::swprintf(text, sizeof text / sizeof text[0], os::Translate(L"已复制(%d)").c_str(),
                secondsLeft);
  return text;
}

}  // namespace

DiabloIVSettingDlg::DiabloIVSettingDlg()
    : SHostWnd("LAYOUT:xml_diablo_iv_config_dlg"), shareCountdown_(kShareSeconds) {
  MapCommand("btn_close", [this] { ShowWindow(os::SW_HIDE); });
  MapCommand("btn_share", [this] { OnShare(); });
}

bool DiabloIVSettingDlg::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM, os::LRESULT& result) {
  switch (message) {
    case os::WM_INITDIALOG:
      OnInitDialog();
      result = 1;
      return true;
    case os::WM_TIMER:
      if (wParam == kShareTimer) {
        OnShareTick();
      } else if (wParam == kScaleTimer) {
        ApplyScale();
      }
      result = 0;
      return true;
    case os::WM_MOVING:
      following_.OnMoving();
      result = 1;
      return true;
    case os::WM_CLOSE:
      // Only hidden: the bar shows it again from the logo, so it must live on.
      ShowWindow(os::SW_HIDE);
      result = 0;
      return true;
    default:
      return false;
  }
}

void DiabloIVSettingDlg::OnInitDialog() {
  wnd_ = FindChildByName("wnd");
  slider_ = FindChildByName2<toolkit::SSliderBar>("slider_opacity");
  opacityNumber_ = FindChildByName("opacity_num");
  share_ = FindChildByName("btn_share");
  scaleSlider_ = FindChildByName2<toolkit::SSliderBar>("slider_scale");
  scaleNumber_ = FindChildByName("scale_num");

  data::DiabloIVDataManager& manager = Manager();
  if (slider_ != nullptr) {
    slider_->SubscribeEvent(toolkit::kEventSliderPosition,
                            [this](toolkit::EventArgs& event) { return OnOpacityChanged(event); });
    slider_->SetValue(manager.GetAlpha());
  }
  for (const data::WatchedEventInfo& info : data::kWatchedEvents) {
    if (auto* box = FindChildByName2<toolkit::SCheckBox>(info.checkBoxName)) {
      box->SubscribeEvent(toolkit::kEventCommand, [this, event = info.event](toolkit::EventArgs& args) {
        OnSwitchChanged(args, event);
        return true;
      });
      box->SetCheck(manager.GetWatchOption(info.event) != 0);
    }
  }
  if (wnd_ != nullptr) {
    wnd_->SetAttribute(L"alpha", manager.GetAlphaText());
  }
  if (opacityNumber_ != nullptr) {
    opacityNumber_->SetWindowText(Number(manager.GetAlpha()));
  }
  if (scaleSlider_ != nullptr) {
    scaleSlider_->SubscribeEvent(toolkit::kEventSliderPosition,
                                 [this](toolkit::EventArgs& event) { return OnScaleMoved(event); });
    scaleSlider_->SetValue(manager.GetScale());
  }
  ShowScale(manager.GetScale());
}

bool DiabloIVSettingDlg::OnScaleMoved(toolkit::EventArgs& event) {
  ShowScale(ScaleStep(static_cast<toolkit::EventSliderPos&>(event).position));
  KillTimer(kScaleTimer);
  SetTimer(kScaleTimer, kScaleRestMs);
  return true;
}

void DiabloIVSettingDlg::ApplyScale() {
  KillTimer(kScaleTimer);
  if (scaleSlider_ == nullptr) {
    return;
  }
  if (scaleSlider_->IsDragging()) {
    SetTimer(kScaleTimer, kScaleRestMs);  // held still: applied once let go
    return;
  }
  const int percent = ScaleStep(scaleSlider_->GetValue());
  scaleSlider_->SetValue(percent);
  if (percent == Manager().GetScale()) {
    return;
  }
  Manager().SetScale(percent);
  toolkit::SApplication::Instance()->SetUserScale(percent);
}

void DiabloIVSettingDlg::ShowScale(int percent) {
  if (scaleNumber_ != nullptr) {
    scaleNumber_->SetWindowText(Number(percent) + L"%");
  }
}

bool DiabloIVSettingDlg::OnOpacityChanged(toolkit::EventArgs& event) {
  const int percent = static_cast<toolkit::EventSliderPos&>(event).position;
  if (opacityNumber_ != nullptr) {
    opacityNumber_->SetWindowText(Number(percent));
  }
  Manager().SetAlpha(percent);
  if (wnd_ != nullptr) {
    wnd_->SetAttribute(L"alpha", Manager().GetAlphaText());
  }
  Announce(UM_OPACITY_CHANGED);
  return true;
}

void DiabloIVSettingDlg::OnSwitchChanged(toolkit::EventArgs& args, data::WatchedEvent event) {
  const auto* box = dynamic_cast<const toolkit::SCheckBox*>(args.sender);
  if (box == nullptr) {
    return;
  }
  Manager().SetWatchOption(event, box->IsChecked() ? 1 : 0);
  Announce(UM_WATCH_CHANGED);
}

void DiabloIVSettingDlg::Announce(os::UINT message) {
  if (const os::HWND target = Manager().GetTargetWindow(); target != 0) {
    os::PostMessage(target, message, 0, 0);
  }
}

void DiabloIVSettingDlg::OnShare() {
  Manager().ReportDaily("web_diablo4_share_click", "web_diablo4_share_click");
  if (!clipboard_) {
    clipboard_ = std::make_unique<os::Clipboard>();
  }
  // A failed copy leaves the clipboard as it was; the count-down runs anyway.
  clipboard_->SetText(os::Utf8ToWide("http://" + config::HomeHost() + "/"));
  if (share_ != nullptr) {
    share_->EnableWindow(false);
  }
  ShowShareCountdown();
  SetTimer(kShareTimer, kShareTickMs);
}

void DiabloIVSettingDlg::OnShareTick() {
  --shareCountdown_;
  ShowShareCountdown();
  if (shareCountdown_ >= 1) {
    return;
  }
  KillTimer(kShareTimer);
  if (share_ != nullptr) {
    share_->EnableWindow(true);
    share_->SetWindowText(os::Translate(L"分享"));
  }
  shareCountdown_ = kShareSeconds;
}

void DiabloIVSettingDlg::ShowShareCountdown() {
  if (share_ != nullptr) {
    share_->SetWindowText(CopiedText(shareCountdown_));
  }
}

}  // namespace ui
