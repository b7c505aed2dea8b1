#pragma once

#include <cstdint>
#include <string_view>

#include "SWindow.h"

namespace toolkit {

// An animation ("animateimg" in layouts): its skin's states are the frames,
// shown one after another every "speed" milliseconds (50 unless the layout
// says otherwise) and round again. It plays from the start unless
// "autoStart" is 0.
//
// Frames advance on a timer of the host window, and only while the window
// is on screen (shown with its parents and its host): a playing animation
// rests on its frame while hidden and goes on when shown again. A window
// that cannot have a timer yet (no host, or a host whose X window is not
// made) is still playing: it asks again each time it is painted, so it
// starts with its first paint.
// Loop thread only.
class SAnimateImgWnd : public SWindow {
 public:
  static constexpr std::string_view kClassName = "animateimg";
  static constexpr int kDefaultSpeed = 50;

  SAnimateImgWnd();
  ~SAnimateImgWnd() override;

  bool IsClass(std::string_view className) const override {
    return className == kClassName || SWindow::IsClass(className);
  }

  // Plays from the current frame; nothing happens when already playing.
  void Start();
  // Keeps the current frame on screen.
  void Stop();
  bool IsPlaying() const { return isPlaying_; }
  int GetFrame() const { return frame_; }

  void OnTimer(std::uintptr_t id) override;

 protected:
  int SkinState() const override { return frame_; }
  // Starts a pending timer, then draws the current frame.
  void OnPaint(cairo_t* cr) override;
  void OnShowWindow(bool isShown) override;

 private:
  // Sets the host's timer when playing on screen without one; leaves it for
  // later when the host cannot give one yet.
  void ArmTimer();
  void DisarmTimer();

  int speed_ = kDefaultSpeed;
  bool isPlaying_ = true;
  int frame_ = 0;
  std::uintptr_t timer_ = 0;
};

}  // namespace toolkit
