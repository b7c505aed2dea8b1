#pragma once

#include <string>

#include <pugixml.hpp>

#include "Geometry.h"
#include "SHostWnd.h"
#include "WindowTypes.h"

namespace toolkit {

// The window of one showing of a menu (SMenu): a host window, unmanaged,
// whose items are windows with ids. While shown it holds the pointer and the
// keyboard, so every press and key comes to it wherever the pointer is.
// It is done when an item is clicked (its id is chosen), when a click
// (press and release) lands outside it, on Escape, or when its window goes.
//
//   SMenuWindow window("SMENU:menu_tray", layout);
//   if (window.Popup({x, y})) loop.RunUntil([&] { return window.IsDone(); });
//   int chosen = window.ChosenId();
//
// Loop thread only.
class SMenuWindow : public SHostWnd {
 public:
  // `reference` names the menu in the log; `layout` is a host layout.
  SMenuWindow(std::string reference, const pugi::xml_node& layout);
  ~SMenuWindow() override;

  // Makes the window with its top left at `point` (root coordinates), moved
  // inside the work area of its monitor, and shows it; input is held once
  // the server has mapped it. False when the window cannot be made.
  bool Popup(os::POINT point);
  bool IsDone() const { return isDone_; }
  // The chosen item's id; 0 when none.
  int ChosenId() const { return chosenId_; }

  void HandleEvent(EventArgs& event) override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  void OnShown();
  // True when a button press lies outside the menu; the click then ends it.
  bool OnButtonDown(os::LPARAM lParam);
  bool OnButtonUp();
  void Finish(int chosenId);
  void ReleaseInput();

  std::string reference_;
  bool isHoldingInput_ = false;
  bool isClickOutside_ = false;
  bool isDone_ = false;
  int chosenId_ = 0;
};

}  // namespace toolkit
