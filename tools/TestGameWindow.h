#pragma once

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tools {

// The game's main window as Emberwatch finds it: a decorated, resizable
// top-level window titled "Diablo IV" with the game's WM_CLASS, showing a
// dark scene that an overlay stands out against.
//
// Usage: Create, Show, then feed every event of the display to HandleEvent.
// Single-threaded: every call on the thread that owns `display`.
class TestGameWindow {
 public:
  struct Placement {
    int x = 100;
    int y = 100;
    unsigned width = 1280;
    unsigned height = 720;
    // Borderless over the whole screen, in the fullscreen state, as Wine
    // shows the game's "windowed fullscreen" (the size and place above unused).
    bool isFullscreen = false;
  };

  // What an event meant to the caller.
  enum class Outcome { kNone, kMapped, kCloseRequested };

  // Creates the window, unmapped, with class `windowClass`. Returns nullptr
  // when the display has no room for the scene's colours. `display` must
  // outlive the window.
  static std::unique_ptr<TestGameWindow> Create(Display* display, const std::string& windowClass,
                                                const Placement& placement);
  ~TestGameWindow();
  TestGameWindow(const TestGameWindow&) = delete;
  TestGameWindow& operator=(const TestGameWindow&) = delete;

  Window Id() const { return window_; }
  void Show();
  Outcome HandleEvent(const XEvent& event);

 private:
  struct Palette {
    std::vector<unsigned long> sky;  // top to horizon
    unsigned long ground = 0;
    unsigned long horizon = 0;
    unsigned long ruins = 0;
    unsigned long health = 0;
    unsigned long resource = 0;
  };

  // Nothing when the display has no room for a colour.
  static std::optional<Palette> AllocatePalette(Display* display);
  TestGameWindow(Display* display, Palette palette, const std::string& windowClass, const Placement& placement);
  void SetNames(const std::string& windowClass);
  void SetPlacementHints(const Placement& placement);
  bool IsCloseRequest(const XClientMessageEvent& message) const;
  void Paint();
  void PaintSky(int horizonY);
  void PaintGround(int horizonY);
  void PaintRuins(int horizonY);
  void PaintOrbs();

  Display* display_;
  Palette palette_;
  Atom wmProtocols_;
  Atom wmDeleteWindow_;
  int width_;
  int height_;
  Window window_;
  GC gc_;
};

}  // namespace tools
