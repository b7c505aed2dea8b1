#include "OsrImeHandlerWin.h"

namespace controls {

namespace {

constexpr std::uint32_t kUnderlineColor = 0xFF000000;  // opaque black
constexpr std::uint32_t kUnderlineBackground = 0;      // transparent

bool IsTarget(std::uint8_t attribute) {
  return attribute == os::ATTR_TARGET_CONVERTED || attribute == os::ATTR_TARGET_NOTCONVERTED;
}

browser::CefCompositionUnderline Underline(int from, int to, bool isThick) {
  return {{from, to}, kUnderlineColor, kUnderlineBackground, isThick};
}

}  // namespace

OsrImeHandlerWin::OsrImeHandlerWin(os::HWND hostWindow, std::shared_ptr<DesktopInput> desktop)
    : hostWindow_(hostWindow), desktop_(std::move(desktop)) {}

void OsrImeHandlerWin::ChangeCompositionRange(const browser::CefRange& range, std::vector<os::RECT> characterBounds) {
  compositionRange_ = range;
  characterBounds_ = std::move(characterBounds);
  MoveImeWindow();
}

void OsrImeHandlerWin::MoveImeWindow() {
  if (!desktop_->HasKeyboardFocus(hostWindow_)) {
    return;
  }
  int location = cursorIndex_ == -1 ? compositionRange_.from : cursorIndex_;
  if (location >= compositionRange_.from) {
    location -= compositionRange_.from;
  }
  if (location < 0 || static_cast<std::size_t>(location) >= characterBounds_.size()) {
    return;
  }
  const os::RECT caret = characterBounds_[static_cast<std::size_t>(location)].Offset(origin_.x, origin_.y);
  desktop_->ImmSetCandidateWindow(hostWindow_, caret);
}

void OsrImeHandlerWin::ResetComposition() {
  isComposing_ = false;
  cursorIndex_ = -1;
}

bool OsrImeHandlerWin::GetResult(os::LPARAM lParam, std::wstring& result) {
  os::ImeComposition composition;
  if ((lParam & os::GCS_RESULTSTR) == 0 || !desktop_->ImmGetComposition(hostWindow_, composition) ||
      composition.result.empty()) {
    return false;
  }
  result = composition.result;
  return true;
}

bool OsrImeHandlerWin::GetComposition(os::LPARAM lParam, std::wstring& text,
                                      std::vector<browser::CefCompositionUnderline>& underlines, int& start) {
  os::ImeComposition composition;
  if ((lParam & os::GCS_COMPSTR) == 0 || !desktop_->ImmGetComposition(hostWindow_, composition) ||
      composition.text.empty()) {
    return false;
  }
  text = composition.text;
  const browser::CefRange target = TargetRange(lParam, composition);
  const bool hasCaret = (lParam & os::GCS_CURSORPOS) != 0 && (lParam & os::CS_NOMOVECARET) == 0;
  start = hasCaret ? composition.cursor : 0;
  underlines = Underlines(lParam, composition, target);
  isComposing_ = true;
  return true;
}

browser::CefRange OsrImeHandlerWin::TargetRange(os::LPARAM lParam, const os::ImeComposition& composition) {
  const int length = static_cast<int>(composition.text.size());
  if ((lParam & os::GCS_COMPATTR) == 0) {
    return {length, length};
  }
  const auto& attributes = composition.attributes;
  const int count = std::min(length, static_cast<int>(attributes.size()));
  int from = 0;
  while (from < count && !IsTarget(attributes[static_cast<std::size_t>(from)])) {
    ++from;
  }
  int to = from;
  while (to < count && IsTarget(attributes[static_cast<std::size_t>(to)])) {
    ++to;
  }
  return from == count ? browser::CefRange{length, length} : browser::CefRange{from, to};
}

std::vector<browser::CefCompositionUnderline> OsrImeHandlerWin::Underlines(os::LPARAM lParam,
                                                                       const os::ImeComposition& composition,
                                                                       const browser::CefRange& target) {
  std::vector<browser::CefCompositionUnderline> underlines;
  const auto& clauses = composition.clauses;
  if ((lParam & os::GCS_COMPCLAUSE) != 0 && clauses.size() >= 2) {
    for (std::size_t i = 0; i + 1 < clauses.size(); ++i) {
      const int from = static_cast<int>(clauses[i]);
      const int to = static_cast<int>(clauses[i + 1]);
      underlines.push_back(Underline(from, to, from >= target.from && to <= target.to));
    }
    return underlines;
  }
  const int length = static_cast<int>(composition.text.size());
  if (target.from > 0) {
    underlines.push_back(Underline(0, target.from, false));
  }
  if (target.to > target.from) {
    underlines.push_back(Underline(target.from, target.to, true));
  }
  if (target.to < length) {
    underlines.push_back(Underline(target.to, length, false));
  }
  return underlines;
}

}  // namespace controls
