#pragma once

#include <mutex>
#include <string>

#include "page/PaintFrame.h"

namespace browser::page {

// The pictures of one page: its size in device pixels, the newest picture
// the engine sent (decoded on the reader thread) and the one last painted
// (UI thread). A picture superseded before the UI thread took it is dropped.
class PagePictures {
 public:
  // Any thread.
  void SetDeviceSize(int width, int height);
  std::pair<int, int> DeviceSize() const;
  // Reader thread: decodes a base64 PNG picture at the device size; false
  // when it is no picture.
  bool Store(const std::string& base64Png);
  void DropPending();

  // UI thread: makes the newest picture the last one; false when there was
  // none since.
  bool TakeNewest();
  const PaintFrame& Last() const { return last_; }

 private:
  mutable std::mutex mutex_;
  int deviceWidth_ = 0;
  int deviceHeight_ = 0;
  PaintFrame pending_;
  PaintFrame last_;
};

}  // namespace browser::page
