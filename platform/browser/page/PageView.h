#pragma once

#include <json/value.h>

#include <string>

#include "CefBrowser.h"
#include "page/PageLink.h"
#include "page/PagePictures.h"
#include "page/PageRuntime.h"

namespace browser::page {

// What the program sees of one page: its metrics (the view's size at the
// engine's device scale), the screencast of its pictures and their
// painting through the render handler. The engine sends a picture only
// when the page changes; size, scale and visibility changes ask for a
// fresh one, and a repaint shows the last one again.
//
// UI thread, except OnScreencastFrame (reader thread). The pictures are
// shared between the two under their own lock (PagePictures).
class PageView {
 public:
  PageView(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link);

  // UI thread.
  bool IsHidden() const { return isHidden_; }
  // Stops the screencast, or (attached) starts it again with a fresh picture.
  void SetHidden(bool hidden);
  // Tells the engine the view's size and scale.
  void ApplyMetrics();
  // The screen's device scale as the render handler tells it (1 without one).
  float DeviceScale();
  // Paints the last picture again, or asks for one when there is none yet.
  void Repaint();
  // The page attached: metrics, and the screencast while shown.
  void OnAttached();
  // The page's renderer ended, taking its screencast with it.
  void OnCrashed() { isScreencasting_ = false; }
  // The page left the engine: a picture on its way is dropped.
  void OnDetached();

  // Reader thread.
  void OnScreencastFrame(const Json::Value& params, const std::string& sessionId);

 private:
  void StartScreencast();
  void StopScreencast();
  void RequestFreshFrame();
  // Reader thread: decodes a picture and has the UI thread paint it.
  void StorePicture(const std::string& base64Png);
  void Paint();

  PageRuntime& runtime_;
  CefBrowserHost& host_;
  const PageLink& link_;
  PagePictures pictures_;

  // UI thread.
  bool isHidden_ = false;
  bool isScreencasting_ = false;
  bool isFreshFrameRequested_ = false;
};

}  // namespace browser::page
