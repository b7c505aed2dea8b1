// emberwatch-page-viewer URL: shows any address in a window with the
// program's browser control, for development and for people to try the web
// view. The event pages get the program's bridge (its data, settings and
// reports) as in the bar's dialog. Closing the window ends it.
#include <clocale>
#include <cstdio>

#include "DiabloIVDataManager.h"
#include "EventCefQuery.h"
#include "PageQuery.h"
#include "PageWindow.h"
#include "SOUIEngine.h"
#include "WindowApi.h"

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  if (argc != 2) {
    std::fprintf(stderr, "usage: emberwatch-page-viewer URL\n");
    return 2;
  }
  app::SOUIEngine engine(L"imgdecoder-gdip");
  if (!engine.StartForPageWindows(argv)) {
    return 1;
  }

  ui::PageWindow window;
  window.SetOnClosed([] { os::PostQuitMessage(0); });
  if (!window.Open(argv[1], argv[1], 0)) {
    std::fprintf(stderr, "emberwatch-page-viewer: cannot open a window\n");
    return 1;
  }
  if (toolkit::SWindow* browser = window.FindChildByName("page_browser")) {
    browser->SubscribeEvent(controls::kEventCefQuery, ui::OnPageQuery);
  }
  // The data polls while the window shows, as they do while the bar shows.
  data::DiabloIVDataManager& manager = data::DiabloIVDataManager::GetInstance();
  manager.Init();
  manager.SetTargetWindow(window.Handle());
  return engine.App().Run();
}
