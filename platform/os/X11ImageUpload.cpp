#include "X11ImageUpload.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <cstring>

#include "X11ErrorTrap.h"

namespace os {

namespace {

constexpr int kBytesPerPixel = 4;
// Smaller areas travel in requests: copying a few kilobytes through the
// socket costs less than waiting for the server to have read the segment
// before the same area (a count-down's text, each second) is written again.
constexpr long kSegmentFromBytes = 64 * 1024;

// An XImage over 32-bit pixels. Xlib only reads them: the image is never
// destroyed through XDestroyImage, so the pixels stay their owner's.
bool DescribePicture(XImage& image, const unsigned char* pixels, SIZE extent, int stride, int depth) {
  image = XImage{};
  image.width = extent.cx;
  image.height = extent.cy;
  image.format = ZPixmap;
  image.data = const_cast<char*>(reinterpret_cast<const char*>(pixels));
  image.byte_order = LSBFirst;
  image.bitmap_unit = 32;
  image.bitmap_bit_order = LSBFirst;
  image.bitmap_pad = 32;
  image.depth = depth;
  image.bytes_per_line = stride;
  image.bits_per_pixel = 32;
  image.red_mask = 0xFF0000;
  image.green_mask = 0xFF00;
  image.blue_mask = 0xFF;
  return XInitImage(&image) != 0;
}

bool Overlaps(const RECT& a, const RECT& b) { return !Intersect(a, b).IsEmpty(); }

}  // namespace

struct X11ImageUpload::Segment {
  XShmSegmentInfo info{};
  SIZE extent;
  XImage image{};  // over the segment; its obdata points at info

  unsigned char* Pixels() const { return reinterpret_cast<unsigned char*>(info.shmaddr); }
  int Stride() const { return extent.cx * kBytesPerPixel; }
};

X11ImageUpload::X11ImageUpload(_XDisplay* connection, unsigned long window, _XGC* gc, int depth, Transport transport)
    : connection_(connection), window_(window), gc_(gc), depth_(depth), transport_(transport) {}

X11ImageUpload::~X11ImageUpload() { Release(); }

void X11ImageUpload::Put(const unsigned char* pixels, int stride, std::span<const RECT> areas) {
  for (const RECT& area : areas) {
    if (area.IsEmpty()) {
      continue;
    }
    const long bytes = static_cast<long>(area.Width()) * area.Height() * kBytesPerPixel;
    if (UsesSharedMemory() && bytes >= kSegmentFromBytes && EnsureSegment({area.right, area.bottom})) {
      PutThroughSegment(pixels, stride, area);
    } else {
      PutThroughRequests(pixels, stride, area);
    }
  }
}

void X11ImageUpload::PutThroughRequests(const unsigned char* pixels, int stride, const RECT& area) {
  XImage image;
  if (DescribePicture(image, pixels, {area.right, area.bottom}, stride, depth_)) {
    XPutImage(connection_, window_, gc_, &image, area.left, area.top, area.left, area.top,
              static_cast<unsigned int>(area.Width()), static_cast<unsigned int>(area.Height()));
  }
}

void X11ImageUpload::PutThroughSegment(const unsigned char* pixels, int stride, const RECT& area) {
  WaitUntilRead(area);
  const auto rowBytes = static_cast<std::size_t>(area.Width()) * kBytesPerPixel;
  for (int y = area.top; y < area.bottom; ++y) {
    const std::ptrdiff_t column = static_cast<std::ptrdiff_t>(area.left) * kBytesPerPixel;
    std::memcpy(segment_->Pixels() + static_cast<std::ptrdiff_t>(y) * segment_->Stride() + column,
                pixels + static_cast<std::ptrdiff_t>(y) * stride + column, rowBytes);
  }
  pending_.push_back({area, NextRequest(connection_)});
  XShmPutImage(connection_, window_, gc_, &segment_->image, area.left, area.top, area.left, area.top,
               static_cast<unsigned int>(area.Width()), static_cast<unsigned int>(area.Height()), False);
}

bool X11ImageUpload::EnsureSegment(SIZE extent) {
  if (segment_ && extent.cx <= segment_->extent.cx && extent.cy <= segment_->extent.cy) {
    return true;
  }
  if (!segment_ && XShmQueryExtension(connection_) == 0) {
    transport_ = Transport::kRequests;
    return false;
  }
  if (segment_) {
    // The window grew: one segment for the larger picture.
    extent = {std::max(extent.cx, segment_->extent.cx), std::max(extent.cy, segment_->extent.cy)};
    Release();
  }
  auto segment = std::make_unique<Segment>();
  segment->extent = extent;
  const auto bytes = static_cast<std::size_t>(segment->Stride()) * static_cast<std::size_t>(extent.cy);
  segment->info.shmid = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
  void* address = segment->info.shmid >= 0 ? shmat(segment->info.shmid, nullptr, 0) : reinterpret_cast<void*>(-1);
  bool isAttached = false;
  if (address != reinterpret_cast<void*>(-1)) {
    segment->info.shmaddr = static_cast<char*>(address);
    segment->info.readOnly = True;
    // A server on another machine, or in another IPC namespace, cannot attach it.
    X11ErrorTrap trap(connection_);
    isAttached = XShmAttach(connection_, &segment->info) != 0 && !trap.HasFailed();
  }
  if (segment->info.shmid >= 0) {
    // Both sides have it attached now (or never will): it goes once both let go.
    shmctl(segment->info.shmid, IPC_RMID, nullptr);
  }
  if (isAttached && DescribePicture(segment->image, segment->Pixels(), extent, segment->Stride(), depth_)) {
    segment->image.obdata = reinterpret_cast<char*>(&segment->info);
    segment_ = std::move(segment);
    return true;
  }
  if (isAttached) {
    XShmDetach(connection_, &segment->info);
  }
  if (address != reinterpret_cast<void*>(-1)) {
    shmdt(address);
  }
  transport_ = Transport::kRequests;
  return false;
}

void X11ImageUpload::Release() {
  if (!segment_) {
    return;
  }
  // The server keeps its own mapping until it has handled the detach,
  // after every put queued before it.
  XShmDetach(connection_, &segment_->info);
  shmdt(segment_->info.shmaddr);
  segment_.reset();
  pending_.clear();
}

void X11ImageUpload::WaitUntilRead(const RECT& area) {
  // The server reads a put's pixels while it handles the request: every
  // request up to the last one it answered or reported on is done.
  const unsigned long handled = LastKnownRequestProcessed(connection_);
  std::erase_if(pending_, [handled](const PendingPut& put) { return put.serial <= handled; });
  if (std::any_of(pending_.begin(), pending_.end(), [&](const PendingPut& put) { return Overlaps(put.area, area); })) {
    XSync(connection_, False);
    pending_.clear();
  }
}

}  // namespace os
