#pragma once

#include <cairo.h>

#include <string>
#include <string_view>

#include "AttributeTable.h"
#include "Geometry.h"

namespace toolkit {

// Skin states, as windows ask for them. Skins with fewer states than asked
// draw their last one; check boxes add kCheckedOffset for the checked half.
enum SkinState : int {
  kSkinNormal = 0,
  kSkinHover = 1,
  kSkinPushDown = 2,
  kSkinDisabled = 3,
  kCheckedOffset = 4,
};

// A named picture of a window's background in one or more states: an image
// list, a nine-grid frame or a group of other skins. Made by the skin pool
// from the "values:skin" table and shared by every window that names it.
// Loop thread only.
class ISkinObj {
 public:
  ISkinObj() = default;
  virtual ~ISkinObj() = default;
  // Setters registered in constructors hold `this`.
  ISkinObj(const ISkinObj&) = delete;
  ISkinObj& operator=(const ISkinObj&) = delete;

  virtual void Draw(cairo_t* cr, const os::RECT& rect, int state, double alpha) const = 0;
  // The size of one state as drawn unstretched.
  virtual os::SIZE GetSkinSize() const = 0;
  virtual int GetStates() const = 0;

  // False when a value is refused or the attribute is unknown.
  bool SetAttribute(std::string_view name, std::string_view value) {
    return attributes_.Set(name, value) == AttributeTable::Result::kApplied;
  }

 protected:
  AttributeTable attributes_;
};

}  // namespace toolkit
