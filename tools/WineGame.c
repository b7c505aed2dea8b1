/* "Diablo IV.exe": a Win32 stand-in for the game, run under Wine, so the
 * overlay meets the window Wine makes for the real game: its X window,
 * class and focus handling, and in borderless fullscreen (WS_POPUP at the
 * monitor's size) Wine's pointer grab.
 *
 *   Diablo IV.exe RECORD [WxH+X+Y]
 *
 * Without a geometry the window is borderless fullscreen. RECORD is a file
 * (a Wine path, "Z:/tmp/game.log" for /tmp/game.log) to which the program
 * appends, one line each:
 *   window 0x<id>       its X window, once it is shown
 *   click <x> <y>       a press of the left button, in client coordinates
 *   key 0x<vk>          a key pressed while it has the focus
 * It ends when its window is closed. */
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

static const char kWindowClass[] = "Diablo IV Main Window Class";
static const char kTitle[] = "Diablo IV";
/* How long Wine may take to make the X window of a shown window. */
enum { kXWindowTries = 200, kXWindowTryMs = 10 };

static FILE* record;

static void Record(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  vfprintf(record, format, arguments);
  va_end(arguments);
  fflush(record);
}

/* Rows of one colour each, so that whatever covers part of a row can be
 * told from the game by the row's colour beside it: a dusk sky over dark
 * ground, never black. */
static void Paint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  RECT client;
  GetClientRect(window, &client);
  const int horizon = client.bottom * 2 / 3;
  for (int y = paint.rcPaint.top; y < paint.rcPaint.bottom; ++y) {
    const int shade = y < horizon ? 40 + 80 * y / (horizon > 0 ? horizon : 1) : 60;
    const COLORREF colour = y < horizon ? RGB(shade, shade / 2 + 20, 90) : RGB(shade, 45, 30);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT row = {paint.rcPaint.left, y, paint.rcPaint.right, y + 1};
    FillRect(dc, &row, brush);
    DeleteObject(brush);
  }
  EndPaint(window, &paint);
}

static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      Paint(window);
      return 0;
    case WM_LBUTTONDOWN:
      Record("click %d %d\n", (short)LOWORD(lParam), (short)HIWORD(lParam));
      return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      Record("key 0x%x\n", (unsigned)wParam);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcA(window, message, wParam, lParam);
  }
}

/* "WxH+X+Y" into a frame; whether it was one. */
static BOOL ParseGeometry(const char* text, RECT* frame) {
  int width = 0;
  int height = 0;
  int x = 0;
  int y = 0;
  if (sscanf(text, "%dx%d+%d+%d", &width, &height, &x, &y) != 4 || width <= 0 || height <= 0) {
    return FALSE;
  }
  SetRect(frame, x, y, x + width, y + height);
  return TRUE;
}

static HWND CreateGameWindow(HINSTANCE instance, const RECT* frame) {
  WNDCLASSA windowClass = {0};
  windowClass.style = CS_HREDRAW | CS_VREDRAW; /* the whole scene again at each new size */
  windowClass.lpfnWndProc = WindowProc;
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursor(NULL, IDC_ARROW);
  windowClass.lpszClassName = kWindowClass;
  if (RegisterClassA(&windowClass) == 0) {
    return NULL;
  }
  if (frame != NULL) {
    return CreateWindowExA(0, kWindowClass, kTitle, WS_OVERLAPPEDWINDOW, frame->left, frame->top,
                           frame->right - frame->left, frame->bottom - frame->top, NULL, NULL, instance, NULL);
  }
  /* The game's "windowed fullscreen": a borderless window over the whole monitor. */
  return CreateWindowExA(0, kWindowClass, kTitle, WS_POPUP, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                         GetSystemMetrics(SM_CYSCREEN), NULL, NULL, instance, NULL);
}

/* Wine keeps the X window of a top-level window in this property. */
static void RecordXWindow(HWND window) {
  for (int i = 0; i < kXWindowTries; ++i) {
    const HANDLE xWindow = GetPropA(window, "__wine_x11_whole_window");
    if (xWindow != NULL) {
      Record("window 0x%llx\n", (unsigned long long)(ULONG_PTR)xWindow);
      return;
    }
    Sleep(kXWindowTryMs);
  }
}

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPSTR commandLine, int show) {
  (void)previous;
  (void)commandLine;
  (void)show;
  RECT frame;
  if (__argc < 2 || __argc > 3 || (__argc == 3 && !ParseGeometry(__argv[2], &frame))) {
    fputs("usage: \"Diablo IV.exe\" RECORD [WxH+X+Y]\n", stderr);
    return 2;
  }
  record = fopen(__argv[1], "a");
  if (record == NULL) {
    return 1;
  }
  const HWND window = CreateGameWindow(instance, __argc == 3 ? &frame : NULL);
  if (window == NULL) {
    return 1;
  }
  ShowWindow(window, SW_SHOWNORMAL);
  UpdateWindow(window);
  RecordXWindow(window);
  MSG message;
  while (GetMessageA(&message, NULL, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  fclose(record);
  return 0;
}
