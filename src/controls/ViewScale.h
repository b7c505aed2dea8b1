#pragma once

#include <cmath>

namespace controls {

// Device pixels per logical pixel of a page view, and the conversions
// between the two: the nearest integer, a half away from zero.
class ViewScale {
 public:
  float Factor() const { return factor_; }
  // From a toolkit scale percentage.
  void SetPercent(int percent) { factor_ = static_cast<float>(percent) / 100.0f; }

  int ToLogical(int device) const { return static_cast<int>(std::lround(static_cast<double>(device) / factor_)); }
  int ToDevice(int logical) const { return static_cast<int>(std::lround(static_cast<double>(logical) * factor_)); }

 private:
  float factor_ = 1.0f;
};

}  // namespace controls
