#include "SProgress.h"

#include <algorithm>
#include <cmath>

#include "SApplication.h"
#include "ValueParsers.h"

namespace toolkit {

SProgress::SProgress() {
  attributes_.Add("min", [this](std::string_view value) {
    if (!ParseInt(value, minimum_)) {
      return false;
    }
    maximum_ = std::max(maximum_, minimum_);
    return true;
  });
  attributes_.Add("max", [this](std::string_view value) {
    if (!ParseInt(value, maximum_)) {
      return false;
    }
    minimum_ = std::min(minimum_, maximum_);
    return true;
  });
  attributes_.Add("value", [this](std::string_view value) { return ParseInt(value, value_); });
  attributes_.Add("bkgndSkin", SkinSetter(backgroundSkin_));
  attributes_.Add("posSkin", SkinSetter(positionSkin_));
}

int SProgress::GetValue() const { return std::clamp(value_, minimum_, maximum_); }

bool SProgress::SetValue(int value) {
  const int previous = GetValue();
  value_ = std::clamp(value, minimum_, maximum_);
  if (value_ == previous) {
    return false;
  }
  Invalidate();
  return true;
}

void SProgress::SetRange(int minimum, int maximum) {
  minimum_ = minimum;
  maximum_ = std::max(minimum, maximum);
  value_ = GetValue();
  Invalidate();
}

double SProgress::Fraction() const {
  return maximum_ == minimum_ ? 0.0 : static_cast<double>(GetValue() - minimum_) / (maximum_ - minimum_);
}

void SProgress::OnPaint(cairo_t* cr) {
  SWindow::OnPaint(cr);
  if (backgroundSkin_) {
    backgroundSkin_->Draw(cr, RailRect(), kSkinNormal, 1.0);
  }
  const os::RECT filled = FilledRect();
  if (positionSkin_ && !filled.IsEmpty()) {
    positionSkin_->Draw(cr, filled, kSkinNormal, 1.0);
  }
}

os::SIZE SProgress::MeasureContent() {
  return backgroundSkin_ ? backgroundSkin_->GetSkinSize() : SWindow::MeasureContent();
}

os::RECT SProgress::RailRect() const { return GetClientRect(); }

os::RECT SProgress::FilledRect() const {
  os::RECT filled = RailRect();
  filled.right = filled.left + static_cast<int>(std::lround(filled.Width() * Fraction()));
  return filled;
}

}  // namespace toolkit
