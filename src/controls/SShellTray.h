#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "IShellTrayListener.h"
#include "Image.h"
#include "SShellTrayMsgWnd.h"
#include "SWindow.h"
#include "TrayIcon.h"

namespace controls {

// The program's icon in the notification area ("shellnotifyicon" in
// layouts). The icon goes in when the control is created from its layout
// and comes out when the control is destroyed; every notice of the icon is
// raised as EventTrayNotify on the control (so it reaches the host's event
// map by the control's name).
//
//   <shellnotifyicon name="tray_008" icons="ICON_LOGO:16" tip="Emberwatch"/>
//
// Attributes: "icons" (icon resources separated by ";", each "NAME" or
// "NAME:SIZE"; those that do not load are skipped), "tip" (at most 127
// characters are shown), "deficoidx" (the icon shown, 0 by default),
// "startframe" and "duration" (where the animation restarts and its frame
// period in milliseconds, 1 and 200 by default). Without any icon the
// resource ICON_LOGO at 16 pixels is used.
//
// Loop thread only; the application must exist when the layout is loaded.
class SShellTray : public toolkit::SWindow, public IShellTrayListener {
 public:
  static constexpr std::string_view kClassName = "shellnotifyicon";
  static constexpr os::UINT kIconId = 100;

  SShellTray();
  // Takes the icon out of the notification area.
  ~SShellTray() override;

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  // Creates the layout's children, then puts the icon in.
  void CreateChildren(const pugi::xml_node& node) override;

  // The icon while the control lives (docked or waiting for a tray);
  // nullptr before the layout created it or when it could not be made.
  const os::TrayIcon* Icon() const { return icon_.get(); }

  // Cycles through the icons every "duration" milliseconds: to the end of
  // the list, then again from "startframe". False without an icon.
  bool StartAnimation();
  void StopAnimation();

  // IShellTrayListener
  void OnNextFrame() override;
  void OnTrayNotify(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) override;
  void OnReAddIcon() override;

 private:
  void RegisterTrayAttributes();
  bool LoadIcons(std::string_view references);
  bool SetTip(std::string_view text);
  void CreateIcon();
  std::shared_ptr<const toolkit::Image> CurrentImage() const;
  void ShowImage(const std::shared_ptr<const toolkit::Image>& image);

  std::vector<std::shared_ptr<const toolkit::Image>> images_;
  int imageIndex_ = 0;
  int startFrame_ = 1;
  int duration_ = 200;
  std::wstring tip_;
  // Declared before the icon, so the icon goes first and its last notices
  // find the window gone.
  std::unique_ptr<SShellTrayMsgWnd> messageWindow_;
  std::unique_ptr<os::TrayIcon> icon_;
};

}  // namespace controls
