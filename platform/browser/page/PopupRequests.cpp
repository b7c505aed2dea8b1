/*
 * Pairs the two reports of one pop-up by their URL, whichever comes first. Each entry point drops
 * expired halves, then looks for a partner in the other side's queue. A partner found is taken out
 * of its queue, so no half is used twice; otherwise the new half may be left waiting.
 */
#include "page/PopupRequests.h"

#include <algorithm>

namespace browser::page {

namespace {

// Adds before trimming, so with a bound of 16 the 17th entry pushes out the oldest one.
template <typename Queue, typename Half>
void Keep(Queue& queue, Half half, std::chrono::steady_clock::time_point at, std::size_t bound) {
  queue.push_back({std::move(half), at});
  if (queue.size() > bound) {
    queue.pop_front();
  }
}

}  // namespace

std::optional<PopupRequests::Match> PopupRequests::OnOpening(const std::string& url, CefRefPtr<CefFrame> opener) {
  ForgetOld();
  // The search runs from the front, so of several requests for the same URL the oldest is paired
  // first.
  const auto found =
      std::find_if(requests_.begin(), requests_.end(), [&](const auto& waiting) { return waiting.half.url == url; });
  if (found == requests_.end()) {
    Keep(openings_, Opening{url, std::move(opener)}, Clock::now(), kMaxWaiting);
    return std::nullopt;
  }
  Match match{std::move(found->half), std::move(opener)};
  requests_.erase(found);
  return match;
}

std::optional<PopupRequests::Match> PopupRequests::OnWindowOpen(Request request, bool isUserGesture) {
  ForgetOld();
  const auto found = std::find_if(openings_.begin(), openings_.end(),
                                  [&](const auto& waiting) { return waiting.half.url == request.url; });
  if (found == openings_.end()) {
    if (isUserGesture) {
      Keep(requests_, std::move(request), Clock::now(), kMaxWaiting);
    }
    return std::nullopt;
  }
  CefRefPtr<CefFrame> opener = std::move(found->half.opener);
  openings_.erase(found);
  // The opening is already removed here, so a request without a click uses it up and a later
  // clicked request for the same URL cannot pair with it.
  if (!isUserGesture) {
    return std::nullopt;
  }
  return Match{std::move(request), std::move(opener)};
}

// The age limit is strict: a half stored at second 10 still counts at exactly second 12 and is
// dropped after that.
void PopupRequests::ForgetOld() {
  const Clock::time_point oldest = Clock::now() - kPartnerWait;
  const auto isOld = [&](const auto& waiting) { return waiting.at < oldest; };
  openings_.erase(std::remove_if(openings_.begin(), openings_.end(), isOld), openings_.end());
  requests_.erase(std::remove_if(requests_.begin(), requests_.end(), isOld), requests_.end());
}

}  // namespace browser::page
