#include "SSkinImgList.h"

#include <algorithm>
#include <optional>

#include "SApplication.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

std::optional<Image::Filter> ParseFilter(std::string_view text) {
  if (EqualsNoCase(text, "nearest")) {
    return Image::Filter::kNearest;
  }
  if (EqualsNoCase(text, "good")) {
    return Image::Filter::kGood;
  }
  if (EqualsNoCase(text, "best")) {
    return Image::Filter::kBest;
  }
  return std::nullopt;
}

}  // namespace

SSkinImgList::SSkinImgList() {
  attributes_.Add("src", [this](std::string_view value) {
    SApplication* app = SApplication::Instance();
    std::shared_ptr<const LazyImage> image = app != nullptr ? app->GetArt(value) : nullptr;
    if (!image) {
      return false;
    }
    image_ = std::move(image);
    return true;
  });
  attributes_.Add("states",
                  [this](std::string_view value) { return ParseIntInRange(value, 1, Image::kMaxSide, states_); });
  attributes_.Add("vertical", [this](std::string_view value) { return ParseBool(value, isVertical_); });
  attributes_.Add("filter", [this](std::string_view value) {
    const std::optional<Image::Filter> filter = ParseFilter(value);
    filter_ = filter.value_or(filter_);
    return filter.has_value();
  });
}

void SSkinImgList::Draw(cairo_t* cr, const os::RECT& rect, int state, double alpha) const {
  if (image_) {
    DrawCell(cr, *image_, CellOf(state), rect, alpha);
  }
}

os::SIZE SSkinImgList::GetSkinSize() const {
  const os::RECT cell = CellOf(0);
  return {cell.Width(), cell.Height()};
}

void SSkinImgList::DrawCell(cairo_t* cr, const LazyImage& image, const os::RECT& cell, const os::RECT& rect,
                            double alpha) const {
  image.Draw(cr, cell, rect, filter_, alpha);
}

os::RECT SSkinImgList::CellOf(int state) const {
  if (!image_) {
    return {};
  }
  const int index = std::clamp(state, 0, states_ - 1);
  if (isVertical_) {
    const int height = image_->Size().cy / states_;
    return {0, index * height, image_->Size().cx, (index + 1) * height};
  }
  const int width = image_->Size().cx / states_;
  return {index * width, 0, (index + 1) * width, image_->Size().cy};
}

}  // namespace toolkit
