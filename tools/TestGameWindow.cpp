#include "TestGameWindow.h"

#include <X11/Xutil.h>

#include <optional>
#include <utility>
#include <vector>

#include "FullscreenHints.h"

namespace tools {

namespace {

constexpr const char* kTitle = "Diablo IV";
constexpr const char* kInstanceName = "diablo iv.exe";  // what Wine names it after the executable

struct Rgb {
  int red;
  int green;
  int blue;
};

constexpr Rgb kSkyTop{12, 10, 22};
constexpr Rgb kSkyAtHorizon{70, 24, 18};
constexpr int kSkyBands = 24;
constexpr Rgb kGround{18, 12, 10};
constexpr Rgb kHorizon{210, 90, 30};
constexpr Rgb kRuinColour{4, 4, 6};
constexpr Rgb kHealth{150, 20, 20};
constexpr Rgb kResource{30, 40, 150};

constexpr int kHorizonThickness = 2;

// A ruin standing on the horizon, in fractions of the window's size.
struct Ruin {
  double left;
  double width;
  double height;
};
constexpr Ruin kRuinShapes[] = {{0.18, 0.04, 0.16}, {0.23, 0.02, 0.09}, {0.64, 0.06, 0.12}, {0.82, 0.03, 0.2}};

std::optional<unsigned long> Allocate(Display* display, Rgb rgb) {
  constexpr int kTo16Bits = 257;
  XColor color{};
  color.red = static_cast<unsigned short>(rgb.red * kTo16Bits);
  color.green = static_cast<unsigned short>(rgb.green * kTo16Bits);
  color.blue = static_cast<unsigned short>(rgb.blue * kTo16Bits);
  if (XAllocColor(display, DefaultColormap(display, DefaultScreen(display)), &color) == 0) {
    return std::nullopt;
  }
  return color.pixel;
}

Rgb Blend(Rgb from, Rgb to, int step, int steps) {
  const auto channel = [&](int a, int b) { return a + (b - a) * step / (steps - 1); };
  return {channel(from.red, to.red), channel(from.green, to.green), channel(from.blue, to.blue)};
}

unsigned Extent(int pixels) { return pixels > 0 ? static_cast<unsigned>(pixels) : 0; }

int Scaled(int length, double fraction) { return static_cast<int>(length * fraction); }

}  // namespace

std::unique_ptr<TestGameWindow> TestGameWindow::Create(Display* display, const std::string& windowClass,
                                                       const Placement& placement) {
  std::optional<Palette> palette = AllocatePalette(display);
  if (!palette) {
    return nullptr;
  }
  return std::unique_ptr<TestGameWindow>(new TestGameWindow(display, std::move(*palette), windowClass, placement));
}

std::optional<TestGameWindow::Palette> TestGameWindow::AllocatePalette(Display* display) {
  Palette palette;
  palette.sky.resize(kSkyBands);
  std::vector<std::pair<unsigned long*, Rgb>> wanted = {{&palette.ground, kGround},
                                                        {&palette.horizon, kHorizon},
                                                        {&palette.ruins, kRuinColour},
                                                        {&palette.health, kHealth},
                                                        {&palette.resource, kResource}};
  for (int band = 0; band < kSkyBands; ++band) {
    wanted.emplace_back(&palette.sky[band], Blend(kSkyTop, kSkyAtHorizon, band, kSkyBands));
  }
  for (const auto& [slot, rgb] : wanted) {
    const std::optional<unsigned long> pixel = Allocate(display, rgb);
    if (!pixel) {
      return std::nullopt;
    }
    *slot = *pixel;
  }
  return palette;
}

// X reports a refused window or context later, through the display's error
// handler, so creating them cannot fail here.
TestGameWindow::TestGameWindow(Display* display, Palette palette, const std::string& windowClass,
                               const Placement& placement)
    : display_(display),
      palette_(std::move(palette)),
      wmProtocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
      wmDeleteWindow_(XInternAtom(display, "WM_DELETE_WINDOW", False)),
      width_(static_cast<int>(placement.width)),
      height_(static_cast<int>(placement.height)) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = palette_.sky.front();
  attributes.event_mask = ExposureMask | StructureNotifyMask;
  const int screen = DefaultScreen(display_);
  Placement place = placement;
  if (placement.isFullscreen) {
    place = {0, 0, static_cast<unsigned>(DisplayWidth(display_, screen)),
             static_cast<unsigned>(DisplayHeight(display_, screen)), true};
    width_ = static_cast<int>(place.width);
    height_ = static_cast<int>(place.height);
  }
  window_ = XCreateWindow(display_, DefaultRootWindow(display_), place.x, place.y, place.width, place.height, 0,
                          CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
  gc_ = XCreateGC(display_, window_, 0, nullptr);
  SetNames(windowClass);
  SetPlacementHints(place);
  if (place.isFullscreen) {
    AskForFullscreen(display_, window_);
  }
  XSetWMProtocols(display_, window_, &wmDeleteWindow_, 1);
}

TestGameWindow::~TestGameWindow() {
  XFreeGC(display_, gc_);
  XDestroyWindow(display_, window_);
}

void TestGameWindow::SetNames(const std::string& windowClass) {
  XStoreName(display_, window_, kTitle);
  XChangeProperty(display_, window_, XInternAtom(display_, "_NET_WM_NAME", False),
                  XInternAtom(display_, "UTF8_STRING", False), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(kTitle),
                  static_cast<int>(std::char_traits<char>::length(kTitle)));
  std::string instance = kInstanceName;
  std::string className = windowClass;
  XClassHint hint{instance.data(), className.data()};
  XSetClassHint(display_, window_, &hint);
}

// Marks position and size as the user's, so the window manager keeps them.
void TestGameWindow::SetPlacementHints(const Placement& placement) {
  XSizeHints hints{};
  hints.flags = USPosition | USSize;
  hints.x = placement.x;
  hints.y = placement.y;
  hints.width = static_cast<int>(placement.width);
  hints.height = static_cast<int>(placement.height);
  XSetWMNormalHints(display_, window_, &hints);
}

void TestGameWindow::Show() { XMapWindow(display_, window_); }

TestGameWindow::Outcome TestGameWindow::HandleEvent(const XEvent& event) {
  if (event.xany.window != window_) {
    return Outcome::kNone;
  }
  switch (event.type) {
    case Expose:
      if (event.xexpose.count == 0) {
        Paint();
      }
      return Outcome::kNone;
    case ConfigureNotify:
      width_ = event.xconfigure.width;
      height_ = event.xconfigure.height;
      return Outcome::kNone;
    case MapNotify:
      return Outcome::kMapped;
    case ClientMessage:
      return IsCloseRequest(event.xclient) ? Outcome::kCloseRequested : Outcome::kNone;
    default:
      return Outcome::kNone;
  }
}

bool TestGameWindow::IsCloseRequest(const XClientMessageEvent& message) const {
  return message.message_type == wmProtocols_ && message.format == 32 &&
         static_cast<Atom>(message.data.l[0]) == wmDeleteWindow_;
}

void TestGameWindow::Paint() {
  const int horizonY = height_ * 3 / 5;
  PaintSky(horizonY);
  PaintGround(horizonY);
  PaintRuins(horizonY);
  PaintOrbs();
}

void TestGameWindow::PaintSky(int horizonY) {
  for (int band = 0; band < kSkyBands; ++band) {
    const int top = horizonY * band / kSkyBands;
    const int bottom = horizonY * (band + 1) / kSkyBands;
    XSetForeground(display_, gc_, palette_.sky[band]);
    XFillRectangle(display_, window_, gc_, 0, top, Extent(width_), Extent(bottom - top));
  }
}

void TestGameWindow::PaintGround(int horizonY) {
  XSetForeground(display_, gc_, palette_.ground);
  XFillRectangle(display_, window_, gc_, 0, horizonY, Extent(width_), Extent(height_ - horizonY));
  XSetForeground(display_, gc_, palette_.horizon);
  XFillRectangle(display_, window_, gc_, 0, horizonY, Extent(width_), kHorizonThickness);
}

void TestGameWindow::PaintRuins(int horizonY) {
  XSetForeground(display_, gc_, palette_.ruins);
  for (const Ruin& ruin : kRuinShapes) {
    const int ruinHeight = Scaled(height_, ruin.height);
    XFillRectangle(display_, window_, gc_, Scaled(width_, ruin.left), horizonY - ruinHeight,
                   Extent(Scaled(width_, ruin.width)), Extent(ruinHeight));
  }
}

// The health and resource globes of the game's action bar.
void TestGameWindow::PaintOrbs() {
  constexpr int kFullCircle = 360 * 64;
  const int diameter = height_ / 6;
  const int margin = diameter / 4;
  const int top = height_ - diameter - margin;
  XSetForeground(display_, gc_, palette_.health);
  XFillArc(display_, window_, gc_, margin, top, Extent(diameter), Extent(diameter), 0, kFullCircle);
  XSetForeground(display_, gc_, palette_.resource);
  XFillArc(display_, window_, gc_, width_ - diameter - margin, top, Extent(diameter), Extent(diameter), 0, kFullCircle);
}

}  // namespace tools
