#include "SWindow.h"

#include <algorithm>

#include "IWindowHost.h"
#include "SApplication.h"
#include "TextConversion.h"
#include "ToolkitLog.h"
#include "Translation.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

// Attributes whose values are texts people read, translated as layouts load.
bool IsTextAttribute(std::string_view name) { return name == "text" || name == "tip" || name == "title"; }

Font DefaultFont() {
  const SApplication* app = SApplication::Instance();
  return app != nullptr ? app->Definition().DefaultFont() : Font{};
}

}  // namespace

SWindow::SWindow() {
  textStyle_.font = DefaultFont();
  RegisterAttributes();
}

SWindow::~SWindow() {
  // Children first, so the host forgets them while they are still whole.
  DestroyChildren();
  if (host_ != nullptr) {
    host_->ForgetWindow(*this);
  }
}

void SWindow::RegisterAttributes() {
  attributes_.Add("name", [this](std::string_view value) {
    name_ = std::string(value);
    const SApplication* app = SApplication::Instance();
    if (id_ == 0 && app != nullptr) {
      id_ = app->IdOf(name_);
    }
    return true;
  });
  attributes_.Add("id", [this](std::string_view value) { return ParseInt(value, id_); });
  attributes_.Add("class", [this](std::string_view value) { return ApplyClass(value); });
  RegisterLayoutAttributes();
  RegisterLookAttributes();
  RegisterStateAttributes();
}

void SWindow::RegisterLayoutAttributes() {
  const auto coordinate = [](std::optional<Coordinate>& target, Axis axis) {
    return [&target, axis](std::string_view value) {
      const auto parsed = ParseCoordinate(value, axis);
      target = parsed ? parsed : target;
      return parsed.has_value();
    };
  };
  const auto inset = [](std::optional<int>& target) {
    return [&target](std::string_view value) {
      const auto parsed = ParseInt(value);
      target = parsed ? parsed : target;
      return parsed.has_value();
    };
  };
  const auto extent = [](Extent& target) {
    return [&target](std::string_view value) {
      const auto parsed = ParseExtent(value);
      target = parsed.value_or(target);
      return parsed.has_value();
    };
  };
  const auto edges = [](Edges& target) {
    return [&target](std::string_view value) {
      const auto parsed = ParseEdges(value);
      target = parsed.value_or(target);
      return parsed.has_value();
    };
  };
  attributes_.Add("x", coordinate(layout_.x, Axis::kHorizontal));
  attributes_.Add("y", coordinate(layout_.y, Axis::kVertical));
  attributes_.Add("right", inset(layout_.right));
  attributes_.Add("bottom", inset(layout_.bottom));
  attributes_.Add("width", extent(layout_.width));
  attributes_.Add("height", extent(layout_.height));
  attributes_.Add("size", [this](std::string_view value) {
    const std::size_t comma = value.find(',');
    const auto width = ParseExtent(value.substr(0, comma));
    const auto height = comma == std::string_view::npos ? std::nullopt : ParseExtent(value.substr(comma + 1));
    if (!width || !height) {
      return false;
    }
    layout_.width = *width;
    layout_.height = *height;
    return true;
  });
  attributes_.Add("margin", edges(layout_.margin));
  attributes_.Add("padding", edges(padding_));
  attributes_.Add("layout", [this](std::string_view value) {
    const auto parsed = ParseBoxKind(value);
    box_ = parsed.value_or(box_);
    return parsed.has_value();
  });
  attributes_.Add("gap", [this](std::string_view value) { return ParseIntInRange(value, 0, 1 << 16, gap_); });
}

void SWindow::RegisterLookAttributes() {
  attributes_.Add("skin", SkinSetter(skin_));
  attributes_.Add("background", [this](std::string_view value) {
    const std::optional<Color> parsed = ParseColor(value);
    background_ = parsed ? parsed : background_;
    return parsed.has_value();
  });
  attributes_.Add("alpha", [this](std::string_view value) {
    int alpha = 0;
    if (!ParseIntInRange(value, 0, 255, alpha)) {
      return false;
    }
    alpha_ = static_cast<std::uint8_t>(alpha);
    return true;
  });
  textStyle_.RegisterAttributes(attributes_, textStyle_.font, [] {});
  attributes_.Add("text", [this](std::string_view value) {
    text_ = os::Utf8ToWide(value);
    return true;
  });
  attributes_.Add("tip", [this](std::string_view value) {
    tip_ = os::Utf8ToWide(value);
    return true;
  });
  attributes_.Add("cursor", [this](std::string_view value) {
    if (value != "hand" && value != "arrow") {
      return false;
    }
    hasHandCursor_ = value == "hand";
    return true;
  });
}

void SWindow::RegisterStateAttributes() {
  attributes_.Add("visible", [this](std::string_view value) { return ParseBool(value, isVisible_); });
  attributes_.Add("keepSpace", [this](std::string_view value) { return ParseBool(value, keepsSpace_); });
  attributes_.Add("enable", [this](std::string_view value) {
    bool enabled = !isDisabled_;
    if (!ParseBool(value, enabled)) {
      return false;
    }
    isDisabled_ = !enabled;
    return true;
  });
  attributes_.Add("checked", [this](std::string_view value) { return ParseBool(value, isChecked_); });
  attributes_.Add("msgTransparent", [this](std::string_view value) { return ParseBool(value, isMsgTransparent_); });
}

bool SWindow::Apply(std::string_view name, std::string_view value) {
  const SApplication* app = SApplication::Instance();
  const std::optional<std::string> resolved =
      app != nullptr ? app->Definition().Resolve(value) : std::optional<std::string>(value);
  const AttributeTable::Result result =
      resolved ? attributes_.Set(name, *resolved) : AttributeTable::Result::kRefused;
  if (result != AttributeTable::Result::kApplied) {
    std::string text(result == AttributeTable::Result::kUnknown ? "unknown attribute " : "refused value for ");
    text.append(name).append("=\"").append(value).append("\" on ").append(name_.empty() ? "(unnamed)" : name_);
    ToolkitLog("toolkit", "SWindow::SetAttribute", text);
  }
  return result == AttributeTable::Result::kApplied;
}

bool SWindow::SetAttribute(std::string_view name, std::string_view value) {
  const bool isApplied = Apply(name, value);
  if (isApplied) {
    RequestRelayout();
    Invalidate();
  }
  return isApplied;
}

bool SWindow::SetAttribute(std::wstring_view name, std::wstring_view value) {
  return SetAttribute(std::string_view(os::WideToUtf8(name)), std::string_view(os::WideToUtf8(value)));
}

bool SWindow::ApplyClass(std::string_view className) {
  if (className.empty()) {
    return true;  // no class
  }
  const SApplication* app = SApplication::Instance();
  const UiDefinition::StyleClass* style = app != nullptr ? app->Definition().GetStyleClass(className) : nullptr;
  if (style == nullptr) {
    return false;
  }
  for (const auto& [name, value] : *style) {
    Apply(name, value);
  }
  return true;
}

void SWindow::InitFromXml(const pugi::xml_node& node) {
  if (const pugi::xml_attribute style = node.attribute("class")) {
    Apply("class", style.value());
  }
  for (const pugi::xml_attribute& attribute : node.attributes()) {
    const std::string_view name = attribute.name();
    if (name != "class") {
      Apply(name, IsTextAttribute(name) ? os::Translate(attribute.value()) : attribute.value());
    }
  }
  if (const std::string_view inner = node.text().get(); !inner.empty()) {
    text_ = os::Utf8ToWide(os::Translate(inner));
  }
  CreateChildren(node);
}

void SWindow::CreateChildren(const pugi::xml_node& node) {
  const SApplication* app = SApplication::Instance();
  for (const pugi::xml_node& element : node.children()) {
    if (element.type() != pugi::node_element) {
      continue;
    }
    std::unique_ptr<SWindow> child = app != nullptr ? app->CreateWindowByName(element.name()) : nullptr;
    if (!child) {
      ToolkitLog("toolkit", "SWindow::CreateChildren", std::string("unknown window tag ") + element.name());
      continue;
    }
    InsertChild(std::move(child))->InitFromXml(element);
  }
}

SWindow* SWindow::InsertChild(std::unique_ptr<SWindow> child) {
  child->parent_ = this;
  child->AttachHost(host_);
  children_.push_back(std::move(child));
  RequestRelayout();
  if (isCreated_) {
    children_.back()->NotifyCreate();
  }
  return children_.back().get();
}

void SWindow::DestroyChildren() {
  if (children_.empty()) {
    return;
  }
  Invalidate();
  for (const auto& child : children_) {
    child->NotifyDestroy();
  }
  children_.clear();
  RequestRelayout();
}

void SWindow::AttachHost(IWindowHost* host) {
  host_ = host;
  for (const auto& child : children_) {
    child->AttachHost(host);
  }
}

SWindow* SWindow::FindChildByName(std::string_view name) const {
  for (const auto& child : children_) {
    if (child->name_ == name) {
      return child.get();
    }
    if (SWindow* found = child->FindChildByName(name)) {
      return found;
    }
  }
  return nullptr;
}

SWindow* SWindow::FindChildByID(int id) const {
  for (const auto& child : children_) {
    if (child->id_ == id) {
      return child.get();
    }
    if (SWindow* found = child->FindChildByID(id)) {
      return found;
    }
  }
  return nullptr;
}

void SWindow::SetWindowText(std::wstring text) {
  if (text == text_) {
    return;
  }
  text_ = std::move(text);
  RequestRelayout();
  Invalidate();
}

void SWindow::SetVisible(bool visible) {
  if (visible == isVisible_) {
    return;
  }
  // Hiding repaints the area before it is forgotten; showing after layout.
  Invalidate();
  isVisible_ = visible;
  RequestRelayout();
  Invalidate();
  NotifyShow();
}

bool SWindow::IsVisible(bool checkParents) const {
  if (!isVisible_) {
    return false;
  }
  return !checkParents || parent_ == nullptr || parent_->IsVisible(true);
}

void SWindow::EnableWindow(bool enable) {
  if (enable == !isDisabled_) {
    return;
  }
  isDisabled_ = !enable;
  if (isDisabled_) {
    isPressed_ = false;
  }
  Invalidate();
}

bool SWindow::IsDisabled(bool checkParents) const {
  if (isDisabled_) {
    return true;
  }
  return checkParents && parent_ != nullptr && parent_->IsDisabled(true);
}

void SWindow::SetCheck(bool checked) {
  if (checked != isChecked_) {
    isChecked_ = checked;
    Invalidate();
  }
}

os::SIZE SWindow::GetDesiredSize() {
  const os::SIZE content = MeasureContent();
  return {content.cx + padding_.left + padding_.right, content.cy + padding_.top + padding_.bottom};
}

std::vector<LayoutItem> SWindow::SpaceTakingChildren(std::vector<SWindow*>* windows) {
  std::vector<LayoutItem> items;
  for (const auto& child : children_) {
    if (child->TakesSpace()) {
      items.push_back({&child->layout_, child->GetDesiredSize()});
      if (windows != nullptr) {
        windows->push_back(child.get());
      }
    }
  }
  return items;
}

os::SIZE SWindow::MeasureContent() {
  if (!children_.empty()) {
    const std::vector<LayoutItem> items = SpaceTakingChildren(nullptr);
    return box_ == BoxKind::kNone ? MeasureFree(items) : MeasureBox(box_, gap_, items);
  }
  if (!text_.empty()) {
    return MeasureText();
  }
  return skin_ != nullptr ? skin_->GetSkinSize() : os::SIZE{};
}

void SWindow::Move(const os::RECT& rect) {
  const bool isPlaced = rect != rect_;
  if (isPlaced) {
    Invalidate();
    rect_ = rect;
    Invalidate();
  }
  LayoutChildren();
  if (isPlaced) {
    OnSize({rect_.Width(), rect_.Height()});
  }
}

void SWindow::LayoutChildren() {
  std::vector<SWindow*> windows;
  const std::vector<LayoutItem> items = SpaceTakingChildren(&windows);
  const os::RECT content = GetClientRect();
  if (box_ != BoxKind::kNone) {
    const std::vector<os::RECT> rects = PlaceInBox(box_, gap_, items, content);
    for (std::size_t i = 0; i < windows.size(); ++i) {
      windows[i]->Move(rects[i]);
    }
    return;
  }
  const os::RECT* previous = nullptr;
  for (std::size_t i = 0; i < windows.size(); ++i) {
    windows[i]->Move(PlaceFreely(items[i], content, previous));
    previous = &windows[i]->rect_;
  }
}

void SWindow::RequestRelayout() {
  if (host_ != nullptr) {
    host_->RequestRelayout();
  }
}

void SWindow::Invalidate() {
  if (host_ != nullptr && !rect_.IsEmpty()) {
    host_->InvalidateRect(rect_);
  }
}

int SWindow::SubscribeEvent(int eventId, EventHandler handler) {
  subscriptions_.push_back({nextSubscription_, eventId, std::move(handler)});
  return nextSubscription_++;
}

void SWindow::UnsubscribeEvent(int subscription) {
  std::erase_if(subscriptions_, [subscription](const Subscription& s) { return s.id == subscription; });
}

void SWindow::FireEvent(EventArgs& event) {
  // Copied, so a handler may subscribe or unsubscribe while it runs.
  const std::vector<Subscription> subscriptions = subscriptions_;
  for (const Subscription& subscription : subscriptions) {
    if (subscription.eventId == event.id && subscription.handler(event)) {
      event.handled = true;
    }
    if (event.handled) {
      return;
    }
  }
  if (host_ != nullptr) {
    host_->HandleEvent(event);
  }
}

void SWindow::FireCommand() {
  EventCmd event(this);
  FireEvent(event);
}

int SWindow::SkinState() const {
  const int checked = isChecked_ ? kCheckedOffset : 0;
  if (IsDisabled(true)) {
    return kSkinDisabled + checked;
  }
  if (isPressed_) {
    return kSkinPushDown + checked;
  }
  return (isHovered_ ? kSkinHover : kSkinNormal) + checked;
}

void SWindow::Paint(cairo_t* cr, const os::RECT& dirty) {
  if (!isVisible_ || Intersect(rect_, dirty).IsEmpty()) {
    return;
  }
  cairo_save(cr);
  cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
  cairo_clip(cr);
  const bool isTranslucent = alpha_ != 255;
  if (isTranslucent) {
    cairo_push_group(cr);
  }
  OnPaint(cr);
  for (const auto& child : children_) {
    child->Paint(cr, dirty);
  }
  if (isTranslucent) {
    cairo_pop_group_to_source(cr);
    cairo_paint_with_alpha(cr, alpha_ / 255.0);
  }
  cairo_restore(cr);
}

AttributeTable::Setter SWindow::SkinSetter(std::shared_ptr<const ISkinObj>& target) {
  return [&target](std::string_view value) {
    const SApplication* app = SApplication::Instance();
    std::shared_ptr<const ISkinObj> skin = app != nullptr ? app->Definition().GetSkin(value) : nullptr;
    if (!skin && !value.empty()) {
      return false;
    }
    target = std::move(skin);
    return true;
  };
}

void SWindow::DrawBackground(cairo_t* cr) const {
  if (background_) {
    SetSourceColor(cr, *background_);
    cairo_rectangle(cr, rect_.left, rect_.top, rect_.Width(), rect_.Height());
    cairo_fill(cr);
  }
}

os::SIZE SWindow::MeasureText() const {
  // Layout asks again on every pass, for each window above as well; the
  // text is measured once per change.
  const int wrapWidth = textStyle_.format.multiLine ? textStyle_.maxWidth : -1;
  const ScreenScale scale = HostScale();
  if (!measuredText_ || measuredText_->text != text_ || !(measuredText_->font == textStyle_.font) ||
      measuredText_->wrapWidth != wrapWidth || measuredText_->scale != scale) {
    measuredText_ = MeasuredText{text_, textStyle_.font, wrapWidth, scale,
                                 TextRenderer::Measure(text_, textStyle_.font, wrapWidth, scale)};
  }
  return measuredText_->size;
}

ScreenScale SWindow::HostScale() const { return host_ != nullptr ? host_->GetScale() : ScreenScale(); }

void SWindow::OnPaint(cairo_t* cr) {
  DrawBackground(cr);
  const int state = SkinState();
  if (skin_ != nullptr) {
    skin_->Draw(cr, rect_, state, 1.0);
  }
  if (!text_.empty()) {
    DrawText(cr, GetClientRect(), state % kCheckedOffset);
  }
}

void SWindow::DrawText(cairo_t* cr, const os::RECT& box, int state) const {
  TextRenderer::Draw(cr, text_, textStyle_.FontFor(state), textStyle_.ColorFor(state), box, textStyle_.format);
}

SWindow* SWindow::HitTest(os::POINT point) {
  if (!isVisible_ || !rect_.Contains(point)) {
    return nullptr;
  }
  // Later children are painted over earlier ones, so they are asked first.
  for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
    if (SWindow* hit = (*child)->HitTest(point)) {
      return hit;
    }
  }
  return isMsgTransparent_ ? nullptr : this;
}

void SWindow::SetHovered(bool hovered) {
  if (hovered != isHovered_) {
    isHovered_ = hovered;
    Invalidate();
  }
}

void SWindow::SetPressed(bool pressed) {
  if (pressed != isPressed_) {
    isPressed_ = pressed;
    Invalidate();
  }
}

void SWindow::OnMouseEnter() { SetHovered(true); }

void SWindow::OnMouseLeave() { SetHovered(false); }

void SWindow::OnLButtonDown(os::POINT, os::WPARAM) {
  if (!IsDisabled(true)) {
    SetPressed(true);
  }
}

void SWindow::OnLButtonUp(os::POINT point, os::WPARAM) {
  const bool wasPressed = isPressed_;
  SetPressed(false);
  if (wasPressed && rect_.Contains(point) && !IsDisabled(true)) {
    OnClick();
  }
}

void SWindow::OnMouseMove(os::POINT, os::WPARAM) {}

bool SWindow::OnMouseWheel(os::POINT, int) { return false; }

void SWindow::OnClick() { FireCommand(); }

void SWindow::OnSetCursor() {
  if (host_ != nullptr) {
    host_->SetCursor(hasHandCursor_ ? PointerCursor::kHand : PointerCursor::kArrow);
  }
}

bool SWindow::ProcessSwndMessage(os::UINT, os::WPARAM, os::LPARAM, os::LRESULT&) { return false; }

os::LRESULT SWindow::SSendMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam) {
  os::LRESULT result = 0;
  return ProcessSwndMessage(message, wParam, lParam, result) ? result : 0;
}

void SWindow::SetFocus() {
  if (host_ != nullptr) {
    host_->SetFocus(this);
  }
}

void SWindow::KillFocus() {
  if (IsFocused()) {
    host_->SetFocus(nullptr);
  }
}

bool SWindow::IsFocused() const { return host_ != nullptr && host_->GetFocus() == this; }

void SWindow::SetCapture() {
  if (host_ != nullptr) {
    host_->SetCapture(this);
  }
}

void SWindow::ReleaseCapture() {
  if (host_ != nullptr) {
    host_->ReleaseCapture(*this);
  }
}

bool SWindow::HasCapture() const { return host_ != nullptr && host_->GetCapture() == this; }

void SWindow::NotifyCreate() {
  if (!isCreated_) {
    isCreated_ = true;
    OnCreate();
  }
  for (const auto& child : children_) {
    child->NotifyCreate();
  }
}

void SWindow::NotifyDestroy() {
  for (const auto& child : children_) {
    child->NotifyDestroy();
  }
  if (isCreated_) {
    isCreated_ = false;
    OnDestroy();
  }
}

void SWindow::NotifyShow() {
  if (!isCreated_) {
    return;
  }
  OnShowWindow(IsVisible(true) && host_ != nullptr && host_->IsShown());
  for (const auto& child : children_) {
    child->NotifyShow();
  }
}

void SWindow::NotifyScale(int scale) {
  if (!isCreated_) {
    return;
  }
  OnScaleChanged(scale);
  for (const auto& child : children_) {
    child->NotifyScale(scale);
  }
}

}  // namespace toolkit
