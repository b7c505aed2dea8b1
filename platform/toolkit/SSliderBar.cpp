#include "SSliderBar.h"

#include <algorithm>
#include <cmath>

#include "IWindowHost.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

os::SIZE SizeOf(const ISkinObj* skin) { return skin != nullptr ? skin->GetSkinSize() : os::SIZE{}; }

// The part of `area` as tall as `skin`, centred vertically; all of it without a skin.
os::RECT CentredBand(const os::RECT& area, const ISkinObj* skin) {
  if (skin == nullptr) {
    return area;
  }
  const int height = skin->GetSkinSize().cy;
  const int top = area.top + (area.Height() - height) / 2;
  return {area.left, top, area.right, top + height};
}

}  // namespace

SSliderBar::SSliderBar() {
  attributes_.Add("thumbSkin", SkinSetter(thumbSkin_));
  attributes_.Add("thumbInRail", [this](std::string_view value) { return ParseBool(value, isThumbInRail_); });
}

void SSliderBar::OnMouseLeave() {
  SProgress::OnMouseLeave();
  SetThumbHovered(false);
}

void SSliderBar::OnLButtonDown(os::POINT point, os::WPARAM) {
  if (IsDisabled(true)) {
    return;
  }
  const os::RECT thumb = ThumbRect();
  const bool isOnThumb = thumb.Contains(point);
  grabOffset_ = isOnThumb ? point.x - thumb.left : thumb.Width() / 2;
  if (GetHost() != nullptr) {
    GetHost()->SetCapture(this);
  }
  if (isOnThumb) {
    dragX_ = point.x;
  } else {
    DragTo(point.x);
  }
  Invalidate();
}

void SSliderBar::OnMouseMove(os::POINT point, os::WPARAM) {
  if (!IsDragging()) {
    SetThumbHovered(ThumbRect().Contains(point));
  } else if (point.x != dragX_) {
    // Only real movement: a thumb just taken must not snap to a rounded value.
    DragTo(point.x);
  }
}

void SSliderBar::OnLButtonUp(os::POINT point, os::WPARAM) {
  if (!IsDragging()) {
    return;
  }
  grabOffset_.reset();
  if (GetHost() != nullptr) {
    GetHost()->ReleaseCapture(*this);
  }
  isThumbHovered_ = ThumbRect().Contains(point);
  Invalidate();
}

void SSliderBar::DragTo(int x) {
  dragX_ = x;
  if (SetValue(ValueAt(x - *grabOffset_))) {
    EventSliderPos event(this, GetValue());
    FireEvent(event);
  }
}

void SSliderBar::SetThumbHovered(bool hovered) {
  if (hovered != isThumbHovered_) {
    isThumbHovered_ = hovered;
    Invalidate();
  }
}

int SSliderBar::ThumbState() const {
  if (IsDisabled(true)) {
    return kSkinDisabled;
  }
  if (IsDragging()) {
    return kSkinPushDown;
  }
  return isThumbHovered_ ? kSkinHover : kSkinNormal;
}

void SSliderBar::OnPaint(cairo_t* cr) {
  SProgress::OnPaint(cr);
  if (thumbSkin_) {
    thumbSkin_->Draw(cr, ThumbRect(), ThumbState(), 1.0);
  }
}

os::SIZE SSliderBar::MeasureContent() {
  const os::SIZE rail = SizeOf(BackgroundSkin());
  const os::SIZE thumb = ThumbSize();
  return {std::max(rail.cx, thumb.cx), std::max({rail.cy, SizeOf(PositionSkin()).cy, thumb.cy})};
}

os::SIZE SSliderBar::ThumbSize() const { return SizeOf(thumbSkin_.get()); }

os::RECT SSliderBar::RailRect() const {
  os::RECT rail = GetClientRect();
  if (!isThumbInRail_) {
    const int thumbWidth = ThumbSize().cx;
    rail.left += thumbWidth / 2;
    rail.right -= thumbWidth - thumbWidth / 2;
  }
  return CentredBand(rail, BackgroundSkin());
}

os::RECT SSliderBar::FilledRect() const {
  const os::RECT thumb = ThumbRect();
  os::RECT filled = RailRect();
  filled.right = thumb.left + thumb.Width() / 2;
  return CentredBand(filled, PositionSkin());
}

os::RECT SSliderBar::ThumbRect() const {
  const os::RECT client = GetClientRect();
  const os::SIZE size = ThumbSize();
  const int travel = std::max(0, client.Width() - size.cx);
  const int left = client.left + static_cast<int>(std::lround(travel * Fraction()));
  const int top = client.top + (client.Height() - size.cy) / 2;
  return {left, top, left + size.cx, top + size.cy};
}

int SSliderBar::ValueAt(int thumbLeft) const {
  const os::RECT client = GetClientRect();
  const int travel = client.Width() - ThumbSize().cx;
  if (travel <= 0) {
    return GetMin();
  }
  const double fraction = std::clamp(static_cast<double>(thumbLeft - client.left) / travel, 0.0, 1.0);
  return GetMin() + static_cast<int>(std::lround(fraction * (static_cast<double>(GetMax()) - GetMin())));
}

}  // namespace toolkit
