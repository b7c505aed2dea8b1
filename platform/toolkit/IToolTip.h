#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "Geometry.h"
#include "WindowTypes.h"

namespace toolkit {

// One message as a host window passes it to its tooltip; `point` is in the
// host's client coordinates.
struct ToolTipMessage {
  os::HWND hwnd;
  os::UINT message;
  os::WPARAM wParam;
  os::LPARAM lParam;
  os::POINT point;
};

// Which tip is current: the first two values identify it, the third rides along.
struct TipId {
  std::uintptr_t first = 0;
  std::uintptr_t second = 0;
  std::uintptr_t extra = 0;
};

// The tooltip of one host window. The host shows a tip through it when the
// pointer rests on a window with tip text. Loop thread only.
class IToolTip {
 public:
  virtual ~IToolTip() = default;
  // Sees every message of the host first; true would swallow it.
  virtual bool PreTranslateMessage(const ToolTipMessage& message) = 0;
  // The pointer is over the area `rect` (client coordinates) whose tip is `text`.
  virtual void UpdateTip(const TipId& id, const os::RECT& rect, std::wstring_view text, int scale) = 0;
  virtual void ClearTip() = 0;
  virtual void RelayEvent(const ToolTipMessage& message) = 0;
};

// Makes the tooltips of host windows; installed in the application.
class IToolTipFactory {
 public:
  virtual ~IToolTipFactory() = default;
  // nullptr when the tooltip cannot be made.
  virtual std::unique_ptr<IToolTip> CreateToolTip(os::HWND owner) = 0;
  virtual void DestroyToolTip(std::unique_ptr<IToolTip> toolTip) = 0;
};

}  // namespace toolkit
