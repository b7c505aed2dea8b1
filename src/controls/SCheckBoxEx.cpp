#include "SCheckBoxEx.h"

#include "ValueParsers.h"

namespace controls {

namespace {

// The value without a trailing "px" or "dp"; other units stay and make it unreadable.
std::string_view WithoutUnit(std::string_view value) {
  for (const std::string_view unit : {"px", "dp"}) {
    if (value.size() > unit.size() && value.substr(value.size() - unit.size()) == unit) {
      return value.substr(0, value.size() - unit.size());
    }
  }
  return value;
}

}  // namespace

SCheckBoxEx::SCheckBoxEx() {
  attributes_.Add("spacing", [this](std::string_view value) {
    return toolkit::ParseIntInRange(WithoutUnit(value), 0, kMaxSpacing, spacing_);
  });
}

}  // namespace controls
