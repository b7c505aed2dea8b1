#include "HostRenderTarget.h"

namespace toolkit {

HostRenderTarget::HostRenderTarget(cairo_surface_t* surface, const os::RECT& rect, ScreenScale scale, Present present)
    : surface_(surface),
      cr_(cairo_create(surface)),
      rect_(rect),
      screenRect_(scale.ToScreen(rect)),
      present_(std::move(present)) {
  cairo_scale(cr_, scale.Factor(), scale.Factor());
  cairo_rectangle(cr_, rect.left, rect.top, rect.Width(), rect.Height());
  cairo_clip(cr_);
}

HostRenderTarget::~HostRenderTarget() {
  cairo_destroy(cr_);
  cairo_surface_flush(surface_);
  present_(screenRect_);
}

}  // namespace toolkit
