#include "page/PageView.h"

#include <algorithm>
#include <cmath>

#include "CefClient.h"
#include "JsonFields.h"

namespace browser::page {

namespace {

int Rounded(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

PageView::PageView(PageRuntime& runtime, CefBrowserHost& host, const PageLink& link)
    : runtime_(runtime), host_(host), link_(link) {}

void PageView::SetHidden(bool hidden) {
  isHidden_ = hidden;
  if (hidden) {
    StopScreencast();
  } else if (link_.IsAttached()) {
    // A page that does not change sends no frame: a shown browser asks for
    // its picture at once rather than staying empty until the page moves.
    StartScreencast();
    RequestFreshFrame();
  }
}

void PageView::ApplyMetrics() {
  const auto render = host_.GetClient()->GetRenderHandler();
  if (!render || link_.IsClosed()) {
    return;
  }
  CefRect view;
  render->GetViewRect(host_.GetBrowser(), view);
  const float scale = DeviceScale();
  const int width = std::max(view.width, 1);
  const int height = std::max(view.height, 1);
  pictures_.SetDeviceSize(Rounded(width * static_cast<double>(scale)), Rounded(height * static_cast<double>(scale)));
  if (!link_.IsAttached()) {
    return;
  }
  Json::Value params(Json::objectValue);
  params["width"] = width;
  params["height"] = height;
  // The engine's own scale: its pictures are scaled to this page's device size.
  params["deviceScaleFactor"] = runtime_.EngineScale();
  params["mobile"] = false;
  runtime_.Send("Emulation.setDeviceMetricsOverride", params, link_.PageSession());
  if (isScreencasting_) {
    // The screencast sends only changes; a page that looks the same at the
    // new size would leave the old picture standing.
    StartScreencast();
    RequestFreshFrame();
  }
}

float PageView::DeviceScale() {
  const auto render = host_.GetClient()->GetRenderHandler();
  CefScreenInfo screen;
  if (!render || !render->GetScreenInfo(host_.GetBrowser(), screen) || screen.device_scale_factor <= 0) {
    return 1.0f;
  }
  return screen.device_scale_factor;
}

// The last picture is the page as it is: the screencast sends a new one
// whenever the page changes, and size, scale and visibility changes ask
// for one. Asking again here would answer every repaint of the host with
// a fresh picture, which paints the host again, and round.
void PageView::Repaint() {
  if (pictures_.Last().IsEmpty()) {
    RequestFreshFrame();
    return;
  }
  Paint();
}

void PageView::OnAttached() {
  ApplyMetrics();
  if (!isHidden_) {
    StartScreencast();
  }
}

void PageView::OnDetached() {
  pictures_.DropPending();
  isScreencasting_ = false;
  isFreshFrameRequested_ = false;
}

void PageView::StartScreencast() {
  if (!link_.IsAttached()) {
    return;
  }
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  const auto [width, height] = pictures_.DeviceSize();
  params["maxWidth"] = width;
  params["maxHeight"] = height;
  params["everyNthFrame"] = 1;
  isScreencasting_ = true;
  runtime_.Send("Page.startScreencast", params, link_.PageSession());
}

void PageView::StopScreencast() {
  if (isScreencasting_) {
    link_.SendWhileAttached("Page.stopScreencast", Json::Value(Json::objectValue));
  }
  isScreencasting_ = false;
}

void PageView::RequestFreshFrame() {
  if (!link_.IsAttached() || isHidden_ || isFreshFrameRequested_) {
    return;
  }
  isFreshFrameRequested_ = true;
  Json::Value params(Json::objectValue);
  params["format"] = "png";
  params["fromSurface"] = true;
  const int generation = runtime_.EngineGeneration();
  runtime_.Send("Page.captureScreenshot", params, link_.PageSession(),
                [this, page = std::weak_ptr<CefBrowser>(host_.GetBrowser()), generation](const Json::Value& result,
                                                                                         const std::string&) {
                  const auto alive = page.lock();
                  if (!alive || generation != runtime_.EngineGeneration()) {
                    return;
                  }
                  StorePicture(json::Text(result, "data"));
                  runtime_.Ui().Post([this, alive] { isFreshFrameRequested_ = false; });
                });
}

void PageView::OnScreencastFrame(const Json::Value& params, const std::string& sessionId) {
  Json::Value ack(Json::objectValue);
  ack["sessionId"] = json::Integer(params, "sessionId");
  runtime_.Send("Page.screencastFrameAck", ack, sessionId);
  StorePicture(json::Text(params, "data"));
}

void PageView::StorePicture(const std::string& base64Png) {
  if (pictures_.Store(base64Png)) {
    runtime_.Ui().Post([this, keepAlive = host_.GetBrowser()] {
      // A newer picture's task may have painted this one already.
      if (!link_.IsClosed() && pictures_.TakeNewest()) {
        Paint();
      }
    });
  }
}

void PageView::Paint() {
  const PaintFrame& picture = pictures_.Last();
  if (const auto render = host_.GetClient()->GetRenderHandler()) {
    render->OnPaint(host_.GetBrowser(), PET_VIEW, {CefRect{0, 0, picture.width, picture.height}},
                    picture.pixels.data(), picture.width, picture.height);
  }
}

}  // namespace browser::page
