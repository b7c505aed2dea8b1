// A program that runs the browser runtime with one page and waits to be
// killed: browser_runtime_child <profile folder> <address> <marker file>.
// It writes the marker file once the page painted.
#include <fstream>

#include "CefClient.h"
#include "CefRuntime.h"
#include "MessageLoop.h"

namespace {

using namespace browser;

class PaintingClient : public CefClient, public CefRenderHandler, public std::enable_shared_from_this<PaintingClient> {
 public:
  explicit PaintingClient(std::string marker) : marker_(std::move(marker)) {}
  CefRefPtr<CefRenderHandler> GetRenderHandler() override { return shared_from_this(); }
  bool GetViewRect(CefRefPtr<CefBrowser>, CefRect& rect) override {
    rect = {0, 0, 200, 100};
    return true;
  }
  void OnPaint(CefRefPtr<CefBrowser>, cef_paint_element_type_t, const RectList&, const void*, int, int) override {
    std::ofstream(marker_) << "painted";
  }

 private:
  std::string marker_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    return 2;
  }
  os::MessageLoop loop;
  loop.SetIdleHandler([] { cef_do_message_loop_work(); });
  CefSettings settings;
  settings.cache_path = argv[1];
  if (!CefInitialize(CefMainArgs{argc, argv}, settings, nullptr, nullptr)) {
    return 1;
  }
  CefWindowInfo info;
  info.SetAsWindowless(0);
  CefBrowserHost::CreateBrowser(info, std::make_shared<PaintingClient>(argv[3]), argv[2], CefBrowserSettings{});
  return loop.Run();
}
