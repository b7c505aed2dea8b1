#pragma once

#include <chrono>
#include <deque>
#include <optional>
#include <string>

#include "CefBrowser.h"
#include "CefTypes.h"

namespace browser::page {

// Joins the two halves of a page's pop-up: the engine's word that a window
// was asked for (with the player's click or without), and the page script's
// word from the frame about to open that address. The engine does not say
// which frame asked, nor in which order the two arrive; a request is
// decided once both are there, and a half that finds no partner within
// kPartnerWait is forgotten. Only requests made with a click are kept.
// UI thread.
class PopupRequests {
 public:
  struct Request {
    std::string url;  // engine form
    std::string windowName;
    cef_window_open_disposition_t disposition = WOD_NEW_FOREGROUND_TAB;
  };
  struct Match {
    Request request;
    CefRefPtr<CefFrame> opener;
  };

  static constexpr auto kPartnerWait = std::chrono::seconds{2};
  static constexpr std::size_t kMaxWaiting = 16;

  // The frame `opener` is about to open `url`.
  std::optional<Match> OnOpening(const std::string& url, CefRefPtr<CefFrame> opener);
  // The engine was asked for a window, with a click of the player's or not.
  std::optional<Match> OnWindowOpen(Request request, bool isUserGesture);

 private:
  using Clock = std::chrono::steady_clock;
  template <typename T>
  struct Waiting {
    T half;
    Clock::time_point at;
  };
  struct Opening {
    std::string url;
    CefRefPtr<CefFrame> opener;
  };
  void ForgetOld();

  std::deque<Waiting<Opening>> openings_;
  std::deque<Waiting<Request>> requests_;
};

}  // namespace browser::page
