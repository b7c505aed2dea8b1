#include "ImageKeep.h"

#include <algorithm>

namespace toolkit {

namespace {

// Its address tells cairo's user data of a surface apart.
const cairo_user_data_key_t kKeepKey{};

}  // namespace

void ImageKeep::AttachTo(cairo_surface_t* surface) {
  cairo_surface_set_user_data(surface, &kKeepKey, this, nullptr);
}

void ImageKeep::Hold(cairo_t* cr, std::shared_ptr<const Image> image) {
  auto* keep = static_cast<ImageKeep*>(cairo_surface_get_user_data(cairo_get_target(cr), &kKeepKey));
  if (keep != nullptr && std::find(keep->images_.begin(), keep->images_.end(), image) == keep->images_.end()) {
    keep->images_.push_back(std::move(image));
  }
}

}  // namespace toolkit
