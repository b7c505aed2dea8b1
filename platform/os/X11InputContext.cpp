#include "X11InputContext.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <vector>

#include "MessageLoop.h"
#include "TextConversion.h"
#include "WindowApi.h"

namespace os {

namespace {

constexpr long kOnTheSpotStyle = XIMPreeditCallbacks | XIMStatusNothing;
constexpr long kPlainStyle = XIMPreeditNothing | XIMStatusNothing;
// Most key presses type a character or two; commits may be sentences, but
// not books.
constexpr std::size_t kLookupBufferSize = 64;
constexpr int kMaxLookupBytes = 64 * 1024;
// No limit on the pre-edit's length.
constexpr int kUnlimitedPreedit = -1;

X11Preedit& PreeditOf(XPointer clientData) { return *reinterpret_cast<X11Preedit*>(clientData); }

int OnPreeditStart(XIC, XPointer clientData, XPointer) {
  PreeditOf(clientData).Start();
  return kUnlimitedPreedit;
}

int OnPreeditDraw(XIC, XPointer clientData, XPointer callData) {
  PreeditOf(clientData).Draw(*reinterpret_cast<XIMPreeditDrawCallbackStruct*>(callData));
  return 0;
}

int OnPreeditCaret(XIC, XPointer clientData, XPointer callData) {
  PreeditOf(clientData).MoveCaret(*reinterpret_cast<XIMPreeditCaretCallbackStruct*>(callData));
  return 0;
}

int OnPreeditDone(XIC, XPointer clientData, XPointer) {
  PreeditOf(clientData).Done();
  return 0;
}

bool OffersStyle(XIM inputMethod, long style) {
  XIMStyles* styles = nullptr;
  if (XGetIMValues(inputMethod, XNQueryInputStyle, &styles, nullptr) != nullptr || styles == nullptr) {
    return false;
  }
  bool isOffered = false;
  for (unsigned short i = 0; i < styles->count_styles; ++i) {
    isOffered = isOffered || static_cast<long>(styles->supported_styles[i]) == style;
  }
  XFree(styles);
  return isOffered;
}

}  // namespace

std::unique_ptr<X11InputContext> X11InputContext::Create(X11Display& display, XWindowId window) {
  XIM inputMethod = display.InputMethod();
  if (inputMethod == nullptr) {
    return nullptr;
  }
  std::unique_ptr<X11InputContext> context(new X11InputContext(display, window));
  const bool isOpen = (OffersStyle(inputMethod, kOnTheSpotStyle) && context->Open(inputMethod, true)) ||
                      context->Open(inputMethod, false);
  return isOpen ? std::move(context) : nullptr;
}

X11InputContext::X11InputContext(X11Display& display, XWindowId window)
    : window_(window),
      preedit_([&display, hwnd = HWND{window}](UINT message, WPARAM wParam, LPARAM lParam) {
        if (display.Find(hwnd) == nullptr) {
          return false;
        }
        MessageLoop::Deliver(hwnd, message, wParam, lParam);
        return display.Find(hwnd) != nullptr;
      },
      [hwnd = HWND{window}](std::function<void()> task) { PostTask(hwnd, std::move(task)); }) {}

X11InputContext::~X11InputContext() {
  if (context_ != nullptr) {
    XDestroyIC(context_);
  }
}

bool X11InputContext::Open(XIM inputMethod, bool isOnTheSpot) {
  if (!isOnTheSpot) {
    context_ = XCreateIC(inputMethod, XNInputStyle, kPlainStyle, XNClientWindow, window_, XNFocusWindow, window_,
                         nullptr);
    return context_ != nullptr;
  }
  const auto preedit = reinterpret_cast<XPointer>(&preedit_);
  XICCallback start{preedit, OnPreeditStart};
  XICCallback draw{preedit, OnPreeditDraw};
  XICCallback caret{preedit, OnPreeditCaret};
  XICCallback done{preedit, OnPreeditDone};
  XVaNestedList callbacks = XVaCreateNestedList(0, XNPreeditStartCallback, &start, XNPreeditDrawCallback, &draw,
                                                XNPreeditCaretCallback, &caret, XNPreeditDoneCallback, &done,
                                                nullptr);
  context_ = XCreateIC(inputMethod, XNInputStyle, kOnTheSpotStyle, XNClientWindow, window_, XNFocusWindow, window_,
                       XNPreeditAttributes, callbacks, nullptr);
  XFree(callbacks);
  isOnTheSpot_ = context_ != nullptr;
  return isOnTheSpot_;
}

void X11InputContext::Abandon() {
  preedit_.Cancel();
  context_ = nullptr;
  isOnTheSpot_ = false;
}

void X11InputContext::SetFocus(bool isFocused) {
  if (context_ != nullptr) {
    (isFocused ? XSetICFocus : XUnsetICFocus)(context_);
  }
}

std::wstring X11InputContext::LookupText(const _XEvent& keyPress) {
  if (context_ == nullptr) {
    return {};
  }
  XKeyEvent key = keyPress.xkey;
  std::vector<char> buffer(kLookupBufferSize);
  KeySym keysym = NoSymbol;
  Status status = 0;
  int length = Xutf8LookupString(context_, &key, buffer.data(), static_cast<int>(buffer.size()), &keysym, &status);
  if (status == XBufferOverflow && length <= kMaxLookupBytes) {
    buffer.resize(static_cast<std::size_t>(length));
    length = Xutf8LookupString(context_, &key, buffer.data(), static_cast<int>(buffer.size()), &keysym, &status);
  }
  if (status != XLookupChars && status != XLookupBoth) {
    return {};
  }
  return Utf8ToWide(std::string_view(buffer.data(), static_cast<std::size_t>(length)));
}

bool X11InputContext::SetCandidatePosition(const RECT& caret) {
  if (context_ == nullptr) {
    return false;
  }
  XPoint spot{static_cast<short>(caret.left), static_cast<short>(caret.bottom)};
  XVaNestedList attributes = XVaCreateNestedList(0, XNSpotLocation, &spot, nullptr);
  const bool isSet = XSetICValues(context_, XNPreeditAttributes, attributes, nullptr) == nullptr;
  XFree(attributes);
  return isSet;
}

}  // namespace os
