#include "SSkinGroup.h"

#include <algorithm>

#include "SApplication.h"

namespace toolkit {

namespace {

// Sets `flag` for the life of the object.
class BusyScope {
 public:
  explicit BusyScope(bool& flag) : flag_(flag) { flag_ = true; }
  ~BusyScope() { flag_ = false; }
  BusyScope(const BusyScope&) = delete;
  BusyScope& operator=(const BusyScope&) = delete;

 private:
  bool& flag_;
};

}  // namespace

SSkinGroup::SSkinGroup() {
  RegisterState(kSkinNormal, "normal", "colorNormal");
  RegisterState(kSkinHover, "hover", "colorHover");
  RegisterState(kSkinPushDown, "pushdown", "colorPushDown");
  RegisterState(kSkinDisabled, "disabled", "colorDisabled");
}

void SSkinGroup::RegisterState(SkinState state, std::string skinAttribute, std::string colorAttribute) {
  Look& look = looks_[static_cast<std::size_t>(state)];
  attributes_.Add(std::move(skinAttribute), [&look](std::string_view value) {
    look.skin = value;
    return true;
  });
  attributes_.Add(std::move(colorAttribute), [&look](std::string_view value) {
    const std::optional<Color> color = ParseColor(value);
    if (!color) {
      return false;
    }
    look.color = color;
    return true;
  });
}

void SSkinGroup::Draw(cairo_t* cr, const os::RECT& rect, int state, double alpha) const {
  if (isBusy_ || rect.IsEmpty()) {
    return;
  }
  const BusyScope busy(isBusy_);
  const Look& look = looks_[static_cast<std::size_t>(std::clamp(state, 0, kStates - 1))];
  if (const std::shared_ptr<const ISkinObj> skin = SkinOf(look)) {
    skin->Draw(cr, rect, kSkinNormal, alpha);
  } else if (look.color) {
    cairo_save(cr);
    SetSourceColor(cr, *look.color, alpha);
    cairo_rectangle(cr, rect.left, rect.top, rect.Width(), rect.Height());
    cairo_fill(cr);
    cairo_restore(cr);
  }
}

os::SIZE SSkinGroup::GetSkinSize() const {
  if (isBusy_) {
    return {};
  }
  const BusyScope busy(isBusy_);
  for (const Look& look : looks_) {
    if (const std::shared_ptr<const ISkinObj> skin = SkinOf(look)) {
      return skin->GetSkinSize();
    }
  }
  return {};
}

std::shared_ptr<const ISkinObj> SSkinGroup::SkinOf(const Look& look) {
  const SApplication* app = SApplication::Instance();
  if (look.skin.empty() || app == nullptr) {
    return nullptr;
  }
  return app->Definition().GetSkin(look.skin);
}

}  // namespace toolkit
