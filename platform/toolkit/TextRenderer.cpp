#include "TextRenderer.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "FontSetup.h"
#include "TextConversion.h"

namespace toolkit {

namespace {

// Fonts a thread keeps described at most; a program uses a handful.
constexpr std::size_t kMaxCachedFonts = 64;
constexpr int kMinWeight = 100;
constexpr int kMaxWeight = 1000;
constexpr int kMinSize = 1;
constexpr int kMaxSize = 1024;
// Wider than any surface, small enough not to overflow in pango units.
constexpr int kMaxWrapWidth = 1 << 20;

struct GObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct DescriptionDeleter {
  void operator()(PangoFontDescription* description) const { pango_font_description_free(description); }
};
struct AttributesDeleter {
  void operator()(PangoAttrList* attributes) const { pango_attr_list_unref(attributes); }
};
using DescriptionPtr = std::unique_ptr<PangoFontDescription, DescriptionDeleter>;

DescriptionPtr Describe(const Font& font) {
  DescriptionPtr description(pango_font_description_new());
  pango_font_description_set_family(description.get(), font.face.c_str());
  pango_font_description_set_absolute_size(description.get(),
                                           std::clamp(font.size, kMinSize, kMaxSize) * double{PANGO_SCALE});
  pango_font_description_set_weight(description.get(),
                                    static_cast<PangoWeight>(std::clamp(font.weight, kMinWeight, kMaxWeight)));
  pango_font_description_set_style(description.get(), font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  return description;
}

// Greyscale anti-aliasing with metrics on whole pixels, set on the context so
// that every surface (and a measurement with none) lays text out alike.
void SetFontOptions(PangoContext* context) {
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_subpixel_order(options, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_SLIGHT);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_ON);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
}

// One thread's pango objects: a font map of its own (made after the font
// aliases are in place), a context, one layout reused for every call, and
// the descriptions of the fonts it has seen.
class ThreadPango {
 public:
  ThreadPango() {
    SetUpFonts();
    fontMap_.reset(pango_cairo_font_map_new());
    context_.reset(pango_font_map_create_context(fontMap_.get()));
    SetFontOptions(context_.get());
    layout_.reset(pango_layout_new(context_.get()));
    pango_layout_set_wrap(layout_.get(), PANGO_WRAP_WORD_CHAR);
    pango_attr_list_insert(underline_.get(), pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  }

  // The layout holding `text` in `font`, wrapped at `wrapWidth` pixels (not
  // when negative), its lines aligned among themselves by `align`, for
  // drawing on `cr` or, when null, for measuring as drawn at `scale`.
  PangoLayout* Prepare(std::wstring_view text, const Font& font, int wrapWidth, PangoAlignment align, cairo_t* cr,
                       ScreenScale scale = {}) {
    if (cr) {
      pango_cairo_update_context(cr, context_.get());
    } else if (scale != ScreenScale()) {
      PangoMatrix matrix = PANGO_MATRIX_INIT;
      pango_matrix_scale(&matrix, scale.Factor(), scale.Factor());
      pango_context_set_matrix(context_.get(), &matrix);
    } else if (pango_context_get_matrix(context_.get())) {
      pango_context_set_matrix(context_.get(), nullptr);
    }
    PangoLayout* layout = layout_.get();
    pango_layout_set_font_description(layout, Description(font));
    pango_layout_set_attributes(layout, font.underline ? underline_.get() : nullptr);
    pango_layout_set_width(layout, wrapWidth < 0 ? -1 : std::min(wrapWidth, kMaxWrapWidth) * PANGO_SCALE);
    pango_layout_set_alignment(layout, align);
    const std::string utf8 = os::WideToUtf8(text);
    pango_layout_set_text(layout, utf8.data(), static_cast<int>(utf8.size()));
    return layout;
  }

 private:
  const PangoFontDescription* Description(const Font& font) {
    const auto known = std::find_if(descriptions_.begin(), descriptions_.end(),
                                    [&](const auto& entry) { return entry.first == font; });
    if (known != descriptions_.end()) {
      return known->second.get();
    }
    if (descriptions_.size() == kMaxCachedFonts) {
      descriptions_.clear();
    }
    descriptions_.emplace_back(font, Describe(font));
    return descriptions_.back().second.get();
  }

  std::unique_ptr<PangoFontMap, GObjectDeleter> fontMap_;
  std::unique_ptr<PangoContext, GObjectDeleter> context_;
  std::unique_ptr<PangoLayout, GObjectDeleter> layout_;
  std::unique_ptr<PangoAttrList, AttributesDeleter> underline_{pango_attr_list_new()};
  std::vector<std::pair<Font, DescriptionPtr>> descriptions_;
};

ThreadPango& ThisThreadPango() {
  thread_local ThreadPango pango;
  return pango;
}

PangoAlignment ToPangoAlignment(HAlign align) {
  switch (align) {
    case HAlign::kLeft:
      return PANGO_ALIGN_LEFT;
    case HAlign::kCenter:
      return PANGO_ALIGN_CENTER;
    case HAlign::kRight:
      return PANGO_ALIGN_RIGHT;
  }
  return PANGO_ALIGN_LEFT;
}

// Where a span of `used` pixels starts within `available` pixels.
int AlignedOffset(HAlign align, int available, int used) {
  switch (align) {
    case HAlign::kLeft:
      return 0;
    case HAlign::kCenter:
      return (available - used) / 2;
    case HAlign::kRight:
      return available - used;
  }
  return 0;
}

int AlignedOffset(VAlign align, int available, int used) {
  switch (align) {
    case VAlign::kTop:
      return AlignedOffset(HAlign::kLeft, available, used);
    case VAlign::kCenter:
      return AlignedOffset(HAlign::kCenter, available, used);
    case VAlign::kBottom:
      return AlignedOffset(HAlign::kRight, available, used);
  }
  return 0;
}

}  // namespace

os::SIZE TextRenderer::Measure(std::wstring_view text, const Font& font, int wrapWidth, ScreenScale scale) {
  PangoLayout* layout = ThisThreadPango().Prepare(text, font, wrapWidth, PANGO_ALIGN_LEFT, nullptr, scale);
  os::SIZE size;
  pango_layout_get_pixel_size(layout, &size.cx, &size.cy);
  return size;
}

void TextRenderer::Draw(cairo_t* cr, std::wstring_view text, const Font& font, Color color, const os::RECT& box,
                        const TextFormat& format, double alpha) {
  if (text.empty() || box.IsEmpty()) {
    return;
  }
  // Pango aligns the lines among themselves (within the box's width when
  // wrapping); the block as a whole is placed here.
  PangoLayout* layout = ThisThreadPango().Prepare(text, font, format.multiLine ? box.Width() : -1,
                                                  ToPangoAlignment(format.horizontal), cr);
  PangoRectangle logical{};
  pango_layout_get_pixel_extents(layout, nullptr, &logical);
  const int blockLeft = format.multiLine ? 0 : AlignedOffset(format.horizontal, box.Width(), logical.width) - logical.x;
  const int blockTop = AlignedOffset(format.vertical, box.Height(), logical.height) - logical.y;

  cairo_save(cr);
  cairo_rectangle(cr, box.left, box.top, box.Width(), box.Height());
  cairo_clip(cr);
  SetSourceColor(cr, color, alpha);
  cairo_move_to(cr, box.left + blockLeft, box.top + blockTop);
  pango_cairo_show_layout(cr, layout);
  cairo_restore(cr);
}

}  // namespace toolkit
