#pragma once

#include <string>
#include <vector>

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
// An item that opens a submenu is not chosen: pointing at it or clicking it
// asks for the submenu (WantedSubmenu), which its owner shows in a window
// of this class beside it (PopupBeside). While shown, the submenu holds the
// input; it returns it to the menu (HasReturned) when the pointer moves onto
// another item of the menu, on a press on the menu, or on Escape.
//
//   SMenuWindow window("SMENU:menu_tray", layout);
//   if (window.Popup({x, y})) loop.RunUntil([&] { return window.IsDone(); });
//   int chosen = window.ChosenId();
//
// Loop thread only.
class SMenuWindow : public SHostWnd {
 public:
  // `reference` names the menu in the log; `layout` is a host layout;
  // `openerIds` are the ids of its items that open submenus.
  SMenuWindow(std::string reference, const pugi::xml_node& layout, std::vector<int> openerIds = {});
  ~SMenuWindow() override;

  // Makes the window with its top left at `point` (root coordinates), moved
  // inside the work area of its monitor, and shows it; input is held once
  // the server has mapped it. False when the window cannot be made.
  bool Popup(os::POINT point);
  // As a submenu: makes the window beside `menu` (right of it, or left
  // where the work area ends), level with `opener`, both in root
  // coordinates, and shows it.
  bool PopupBeside(const os::RECT& menu, const os::RECT& opener);
  bool IsDone() const { return isDone_; }
  // The chosen item's id; 0 when none.
  int ChosenId() const { return chosenId_; }
  // Ends the menu with `chosenId` (0: nothing chosen).
  void Finish(int chosenId);

  // The opener id of the submenu asked for; 0 when none.
  int WantedSubmenu() const { return wantedSubmenu_; }
  // An item's rectangle in root coordinates; empty when there is no such item.
  os::RECT ItemRect(int id) const;
  // Takes the input back once the submenu asked for has closed.
  void ResumeAfterSubmenu();
  // As a submenu: whether it closed to give the input back to its menu.
  bool HasReturned() const { return hasReturned_; }

  void HandleEvent(EventArgs& event) override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  bool CreateAt(os::POINT point);
  void ShowAt(os::POINT point);
  void OnShown();
  void OnMouseMove(os::LPARAM lParam);
  // True when a button press lies outside the menu; the click then ends it.
  bool OnButtonDown(os::LPARAM lParam);
  bool OnButtonUp();
  void OnEscape();
  bool IsOpener(int id) const;
  // A point of the window's client area (layout pixels) in root coordinates, and whether
  // it lies on the menu this submenu belongs to (not its opener).
  os::POINT ToRoot(os::LPARAM lParam) const;
  bool IsOnParentMenu(os::POINT rootPoint) const;
  void ReturnToParentMenu();
  void HoldInputNow();
  void ReleaseInput();

  std::string reference_;
  const std::vector<int> openerIds_;
  int wantedSubmenu_ = 0;
  int pointedOpener_ = 0;
  // As a submenu: its menu and the item that opened it, root coordinates.
  os::RECT parentMenu_{};
  os::RECT opener_{};
  bool hasReturned_ = false;
  bool isHoldingInput_ = false;
  bool isClickOutside_ = false;
  bool isDone_ = false;
  int chosenId_ = 0;
};

}  // namespace toolkit
