// emberwatch-page-viewer URL: shows any address in a window with the
// program's browser control, for development and for people to try the web
// view. Closing the window ends it.
#include <clocale>
#include <cstdio>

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
  return engine.App().Run();
}
