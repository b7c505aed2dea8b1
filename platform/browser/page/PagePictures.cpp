/*
 * Holds pictures in two steps: Store fills a pending slot, TakeNewest moves it into the last one,
 * with the lock guarding both and the size.
 */
#include "page/PagePictures.h"

namespace browser::page {

void PagePictures::SetDeviceSize(int width, int height) {
  std::lock_guard lock(mutex_);
  deviceWidth_ = width;
  deviceHeight_ = height;
}

std::pair<int, int> PagePictures::DeviceSize() const {
  std::lock_guard lock(mutex_);
  return {deviceWidth_, deviceHeight_};
}

bool PagePictures::Store(const std::string& base64Png) {
  // The lock is released before decoding, so painting never waits for it.
  const auto [width, height] = DeviceSize();
  PaintFrame picture = PaintFrame::FromBase64Png(base64Png, width, height);
  if (picture.IsEmpty()) {
    return false;
  }
  std::lock_guard lock(mutex_);
  pending_ = std::move(picture);
  return true;
}

void PagePictures::DropPending() {
  std::lock_guard lock(mutex_);
  pending_ = {};
}

bool PagePictures::TakeNewest() {
  std::lock_guard lock(mutex_);
  if (pending_.IsEmpty()) {
    return false;
  }
  last_ = std::move(pending_);
  // Emptied explicitly, so the next call returns false.
  pending_ = {};
  return true;
}

}  // namespace browser::page
