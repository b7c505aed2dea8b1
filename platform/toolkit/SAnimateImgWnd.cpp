#include "SAnimateImgWnd.h"

#include <algorithm>

#include "IWindowHost.h"
#include "ValueParsers.h"

namespace toolkit {

namespace {

// One frame a minute is the slowest animation anyone means.
constexpr int kSlowestSpeed = 60'000;

}  // namespace

SAnimateImgWnd::SAnimateImgWnd() {
  attributes_.Add("speed", [this](std::string_view value) {
    if (!ParseIntInRange(value, 1, kSlowestSpeed, speed_)) {
      return false;
    }
    // A running timer restarts at the new speed.
    if (timer_ != 0) {
      DisarmTimer();
      ArmTimer();
    }
    return true;
  });
  attributes_.Add("autoStart", [this](std::string_view value) {
    bool autoStart = isPlaying_;
    if (!ParseBool(value, autoStart)) {
      return false;
    }
    if (autoStart) {
      Start();
    } else {
      Stop();
    }
    return true;
  });
}

SAnimateImgWnd::~SAnimateImgWnd() { Stop(); }

void SAnimateImgWnd::Start() {
  isPlaying_ = true;
  ArmTimer();
}

void SAnimateImgWnd::Stop() {
  isPlaying_ = false;
  DisarmTimer();
}

void SAnimateImgWnd::OnTimer(std::uintptr_t id) {
  if (id != timer_) {
    return;
  }
  const int frames = GetSkin() != nullptr ? std::max(1, GetSkin()->GetStates()) : 1;
  frame_ = (frame_ + 1) % frames;
  Invalidate();
}

void SAnimateImgWnd::OnPaint(cairo_t* cr) {
  ArmTimer();
  SWindow::OnPaint(cr);
}

void SAnimateImgWnd::OnShowWindow(bool isShown) {
  if (isShown) {
    ArmTimer();
  } else {
    DisarmTimer();
  }
}

void SAnimateImgWnd::ArmTimer() {
  // Frames no one sees cost a repaint each all the same.
  const bool isOnScreen = GetHost() != nullptr && GetHost()->IsShown() && IsVisible(true);
  if (isPlaying_ && timer_ == 0 && isOnScreen) {
    timer_ = GetHost()->SetWindowTimer(*this, static_cast<unsigned int>(speed_));
  }
}

void SAnimateImgWnd::DisarmTimer() {
  if (timer_ != 0 && GetHost() != nullptr) {
    GetHost()->KillWindowTimer(timer_);
  }
  timer_ = 0;
}

}  // namespace toolkit
