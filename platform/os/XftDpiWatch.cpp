/*
 * Follows the root window's resource property and reports the Xft.dpi value found in it. The
 * constructor subscribes to the root's property events and takes a first reading; later notices
 * for the same atom go through ReadDpi and ParseDpi, and the callback runs only when the result
 * differs from dpi_. The destructor ends the subscription, whose handler holds this.
 */
#include "XftDpiWatch.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <charconv>
#include <string>

#include "X11Property.h"

namespace os {

namespace {

// The resources are read up to this length (in 32-bit units, as Xlib
// counts): far more than any desktop sets, and a bound on what we read.
constexpr long kMaxResourceWords = 256 * 1024;

constexpr std::string_view kDpiName = "Xft.dpi";
constexpr std::string_view kBlanks = " \t";

std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) {
    return {};
  }
  // A first character was found, so a last one exists: in " \t192 " they are 2 and 4, which gives
  // a length of 3.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

}  // namespace

XftDpiWatch::XftDpiWatch(X11Display& display, std::function<void(double dpi)> onChanged)
    : display_(display),
      resourceManager_(XA_RESOURCE_MANAGER),
      onChanged_(std::move(onChanged)),
      listener_(display.AddRootListener(PropertyChangeMask, [this](const _XEvent& event) { OnRootEvent(event); })),
      // Read after the root is watched, so no change falls between the two.
      dpi_(ReadDpi()) {}

XftDpiWatch::~XftDpiWatch() { display_.RemoveRootListener(listener_); }

std::optional<double> XftDpiWatch::ParseDpi(std::string_view resources) {
  std::optional<double> dpi;
  while (!resources.empty()) {
    const std::size_t end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    // Without a newline the rest must become empty, because npos + 1 wraps to 0 and the same line
    // would be read forever.
    resources = end == std::string_view::npos ? std::string_view() : resources.substr(end + 1);
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos || Trimmed(line.substr(0, colon)) != kDpiName) {
      continue;
    }
    const std::string_view value = Trimmed(line.substr(colon + 1));
    double parsed = 0;
    const auto [rest, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
    // from_chars stops at the first character it cannot use, so "96dpi" parses as 96 but leaves
    // rest short of the end and is refused.
    const bool isNumber = error == std::errc() && rest == value.data() + value.size();
    // A refused line also clears an earlier good one: 96 followed by 5 gives nullopt.
    dpi = isNumber && parsed >= kMinDpi && parsed <= kMaxDpi ? std::optional(parsed) : std::nullopt;
  }
  return dpi;
}

double XftDpiWatch::ReadDpi() const {
  const X11Property value =
      ReadX11Property(display_.Connection(), display_.Root(), resourceManager_, XA_STRING, kMaxResourceWords);
  std::string resources;
  // An absent property or one of another type leaves the text empty, which ends in kDefaultDpi.
  if (value.type == XA_STRING && value.format == 8) {
    resources.assign(reinterpret_cast<const char*>(value.data.get()), value.count);
  }
  return ParseDpi(resources).value_or(kDefaultDpi);
}

void XftDpiWatch::OnRootEvent(const _XEvent& event) {
  if (event.type != PropertyNotify || event.xproperty.atom != resourceManager_) {
    return;
  }
  const double dpi = ReadDpi();
  // The property holds all resources, so a notice may come without a new resolution.
  if (dpi != dpi_) {
    dpi_ = dpi;
    onChanged_(dpi_);
  }
}

}  // namespace os
