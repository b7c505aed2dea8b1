#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "Geometry.h"

struct _XDisplay;
struct _XGC;

namespace os {

// Puts parts of a premultiplied 32-bit ARGB picture on one window. Where
// the server offers MIT-SHM and can attach a segment of ours, large parts
// are copied into that segment and the server reads them from there; small
// ones, and all of them otherwise (a remote server, or kRequests asked
// for), travel in XPutImage requests. Both give the same pixels.
//
//   X11ImageUpload upload(connection, window, gc, 32, X11ImageUpload::Transport::kSharedMemoryWhereOffered);
//   upload.Put(pixels, stride, {changedText, otherText});
//   XFlush(connection);
//
// The segment is marked for removal as soon as the server has attached it,
// so it goes with the two processes even when one of them crashes; it grows
// with the pictures put through it. A put never overwrites pixels of the
// segment that the server has not read yet: it waits for the server first.
// Thread of the connection only; the connection, window and graphics
// context must outlive the object. Put does not flush.
class X11ImageUpload {
 public:
  enum class Transport { kSharedMemoryWhereOffered, kRequests };

  X11ImageUpload(_XDisplay* connection, unsigned long window, _XGC* gc, int depth, Transport transport);
  ~X11ImageUpload();
  X11ImageUpload(const X11ImageUpload&) = delete;
  X11ImageUpload& operator=(const X11ImageUpload&) = delete;

  // Copies each of `areas` of `pixels` (`stride` bytes per row; at least
  // as large as the areas reach) onto the same place of the window.
  void Put(const unsigned char* pixels, int stride, std::span<const RECT> areas);
  // Whether puts go through a shared segment (decided at the first put).
  bool UsesSharedMemory() const { return transport_ == Transport::kSharedMemoryWhereOffered; }
  // Gives the segment back (a hidden window needs none); the next put
  // makes a new one.
  void Release();

 private:
  struct Segment;
  // A put of `area` through the segment that the server may not have read.
  struct PendingPut {
    RECT area;
    unsigned long serial;
  };

  void PutThroughRequests(const unsigned char* pixels, int stride, const RECT& area);
  void PutThroughSegment(const unsigned char* pixels, int stride, const RECT& area);
  // A segment holding pictures of at least `extent`; false (and requests
  // from now on) when none can be made or attached.
  bool EnsureSegment(SIZE extent);
  // Waits for the server when a pending put reads from `area`.
  void WaitUntilRead(const RECT& area);

  _XDisplay* connection_;
  unsigned long window_;
  _XGC* gc_;
  int depth_;
  Transport transport_;
  std::unique_ptr<Segment> segment_;
  std::vector<PendingPut> pending_;
};

}  // namespace os
