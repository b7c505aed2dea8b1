#pragma once

#include <memory>

#include "DesktopWindows.h"
#include "IToolTip.h"

namespace controls {

// Gives every host window an SKsTipCtrl as its tooltip; installed in the
// application at start-up:
//
//   app->SetToolTipFactory(std::make_unique<SKsToolTipFactory>());
//
// Loop thread only. The tips share one desktop connection, opened with the
// first tip.
class SKsToolTipFactory : public toolkit::IToolTipFactory {
 public:
  // Makes the tip's window, hidden; nullptr without a display or when the tip
  // layout cannot be loaded. A tip window gets no tooltip of its own.
  std::unique_ptr<toolkit::IToolTip> CreateToolTip(os::HWND owner) override;
  // Destroys the tip and its window.
  void DestroyToolTip(std::unique_ptr<toolkit::IToolTip> toolTip) override;

 private:
  std::shared_ptr<os::DesktopWindows> desktop_;
  // Set while a tip's own host window is being made, which asks for a tooltip too.
  bool isCreatingTip_ = false;
};

}  // namespace controls
