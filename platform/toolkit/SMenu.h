#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "Geometry.h"
#include "WindowTypes.h"

namespace toolkit {

class SMenuWindow;

// A popup menu made from a menu resource, shown where the program asks (the
// tray icon's right click):
//
//   SMenu menu;
//   if (menu.LoadMenu("SMENU:menu_tray")) {
//     menu.TrackPopupMenu(0, cursor.x, cursor.y, mainHwnd, 100);  // WM_COMMAND(id) reaches mainHwnd
//   }
//
// The resource:
//
//   <menu width="125" itemHeight="30" textOffset="7" margin="16" bkgndSkin="skin_main_menu_bkg"
//         itemSkin="skin_main_menu_item" background="rgb(18,24,31)" face="微软雅黑" color="#FFFFFF96"
//         colorHover="#FFFFFF" colorPressed="#FFFFFF" colorDisabled="#FFFFFF4B" cursor="hand">
//     <item id="1">打开主界面</item>
//     <sep/>
//     <item id="2">退出</item>
//   </menu>
//
// Menu attributes, all optional:
//   width          the menu's width ("125"; without it, the widest item's)
//   margin         space around the item column, "16" or "left,top,right,bottom"
//   bkgndSkin      skin drawn over the whole menu, state 0
//   background     colour filled below that skin
//   itemHeight     each item's height (without it, its text's)
//   textOffset     distance of the text from the item's left edge
//   itemSkin       skin drawn over each item: states normal 0, hover 1, pushdown 2, disabled 3
//   face, fontSize, weight, color, colorHover, colorPressed, colorDisabled, cursor
//                  the items' text style and pointer, as for any window
//   sepHeight      a separator's height (default 1)
//   sepSkin, sepColor   what fills a separator (default nothing)
// Children, in order from the top:
//   <item id="N">text</item>   N from 1 to 65535, the WM_COMMAND the item sends; any
//                              other attribute is a window attribute overriding the
//                              menu's for this item (enable="0" greys it out)
//   <sep/>                     a separator; attributes as for items
//   <submenu text="T">items</submenu>
//                              an item showing T and an arrow that opens the
//                              items beside the menu (pointer over it, or a
//                              click); they look like the menu's own. The
//                              submenu closes again when the pointer moves
//                              onto another item of the menu, on a press on
//                              the menu, or on Escape. One level deep.
// An item with radio="1" is one of a group of choices: it shows a mark,
// filled for the chosen one (CheckMenuRadioItem). An item with check="1"
// is a switch of its own: it shows a tick before its text while on
// (CheckMenuItem).
// Values are checked by the windows that take them: a refused one is logged
// and the default kept. Unknown attributes and elements are logged and left out.
//
// Loop thread only; the application must exist.
class SMenu {
 public:
  SMenu() = default;
  SMenu(const SMenu&) = delete;
  SMenu& operator=(const SMenu&) = delete;

  // Replaces the menu with the one of a "type:name" resource. False, and no
  // menu, when the resource is missing, is not XML, is no <menu>, has no
  // item, or has an item without an id from 1 to 65535; the reason is logged.
  bool LoadMenu(std::string_view reference);

  // Marks the radio item `checkedId` as the chosen one and every other radio
  // item whose id lies from `first` to `last`, in the menu or its submenus,
  // as not chosen. False, and nothing changed, when `checkedId` is no radio
  // item in that range.
  bool CheckMenuRadioItem(int first, int last, int checkedId);
  // Gives item `id` (in the menu or a submenu) the text `text`, shown as it
  // is (the program's own texts are translated as the menu loads). False
  // when no item has that id.
  bool SetMenuItemText(int id, const std::string& text);
  // Ticks the check item `id` or clears its box. False, and nothing
  // changed, when `id` is no check item of the menu or its submenus.
  bool CheckMenuItem(int id, bool isChecked);

  // The marks an item may show.
  enum class Mark { kRadio, kCheck };

  // Shows the menu with its top left at x, y (root coordinates), moved inside
  // the work area of its monitor where it would pass an edge, and runs a
  // nested loop until an item is clicked, a click lands outside the menu
  // (it reaches no other window), Escape is pressed or a quit request comes
  // (left queued for the outer loop). The menu's window is gone on return.
  // Returns the chosen item's id after posting WM_COMMAND (wParam = id,
  // lParam 0) to `owner` unless `owner` is 0; 0 when nothing was chosen,
  // without a menu, or when the window cannot be made or the pointer not
  // held. `flags` and `scale` are taken as the program passes them: the menu
  // always aligns its top left with the point and draws at the
  // application's scale, as every host window does.
  int TrackPopupMenu(os::UINT flags, int x, int y, os::HWND owner, int scale = 100);

 private:
  // A submenu: the id its item has in the menu's window, and its own layout.
  struct Submenu {
    int openerId;
    std::unique_ptr<pugi::xml_document> layout;
  };
  // A marked item's window in one of the layouts, and its text without a mark.
  struct MarkedItem {
    int id;
    Mark mark;
    std::string text;
    pugi::xml_node window;
  };
  // Turns a <menu> into the layouts above.
  class Builder;

  void Forget();
  // Shows the menu and waits for the choice; the chosen id or 0.
  int Run(os::POINT point) const;
  // Shows a submenu beside `menu` until it closes; a chosen id ends `menu`.
  void RunSubmenu(SMenuWindow& menu, int openerId) const;

  std::string reference_;
  // The menu as a host window layout; empty without a menu.
  pugi::xml_document layout_;
  std::vector<Submenu> submenus_;
  std::vector<MarkedItem> markedItems_;
};

}  // namespace toolkit
