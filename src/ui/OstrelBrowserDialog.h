#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "CWebCallbackImpl.h"
#include "GameFollowing.h"
#include "SHostWnd.h"
#include "WebCommandManager.h"

namespace toolkit {
class SAnimateImgWnd;
}

namespace ui {

// Posted by the dialog to itself to load its page again.
constexpr os::UINT UM_RELOAD_PAGE = os::WM_USER + 3;

// The small window beside the bar that shows one event page (a map, or the
// altar page) in its browser control, with a loading animation while it
// loads, three automatic reloads of a failed page and then a reload button,
// a normal and an enlarged size, and the watermark naming the data's source.
// The bar makes it once, hidden, and shows and closes it for its entries:
//
//   auto dialog = std::make_unique<OstrelBrowserDialog>();
//   dialog->SetCloseCallback([] { ... });
//   dialog->Create(bar, 0x02010000, os::WS_EX_TOPMOST | os::WS_EX_TOOLWINDOW, 0, 0, 0, 0);
//   dialog->BindControls();
//   dialog->ApplyCaptionSkins("helltide");
//   dialog->SetUrl(L"http://127.0.0.1:47804/tools/dist/index.html?type=helltide");
//   dialog->ShowPage("helltide", 0);
//
// Closing only hides it; the stored address stays. UI thread only.
class OstrelBrowserDialog : public toolkit::SHostWnd, public CWebCallbackImpl {
 public:
  // Rows of the page size table: event maps, the altar page, and a larger
  // size no page of ours uses.
  enum SizeKind : std::int32_t { kEventMapSize = 0, kAltarPageSize = 1, kLargePageSize = 2 };

  OstrelBrowserDialog();

  // Finds the controls, wires the reload button and registers the browser.
  void BindControls();
  // Both run the owner's function without arguments, if set.
  void SetCloseCallback(std::function<void()> callback) { closeCallback_ = std::move(callback); }
  void SetUrlCallback(std::function<void()> callback) { urlCallback_ = std::move(callback); }
  // Runs after ClosePage when the player dismissed the dialog: its close
  // button, Escape, or a close request of the window manager or the page.
  void SetDismissCallback(std::function<void()> callback) { dismissCallback_ = std::move(callback); }

  // The caption's logo and title for a kind ("helltide", "legion", ...).
  void ApplyCaptionSkins(const std::string& kindName);
  // Stores the address without loading it, then runs the address callback.
  void SetUrl(const std::wstring& address);
  const std::wstring& GetUrl() const { return url_; }
  // Shows the dialog at the normal size of `sizeKind` and loads the address.
  void ShowPage(const std::string& kindName, std::int32_t sizeKind);
  // Blanks the page, hides the dialog and runs the close callback.
  void ClosePage();

  bool FollowsGame() const { return following_.FollowsGame(); }

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;
  // WM_CLOSE, Escape and a close notification only hide the dialog.
  void OnClose() override;

  // The browser's notifications.
  bool OnBeforeBrowse(std::int32_t transition, const char* address) override;
  void OnLoadError(const char* address, std::int32_t httpStatus, std::int32_t reserved, bool* handled) override;
  void OnLoadingChanged(bool isLoading) override;
  void OnCommand(std::int32_t, std::int32_t, std::int32_t, std::int32_t number, const char* argument) override;

 private:
  void ApplySize(int width, int height);
  void Enlarge();
  void Restore();
  void ResetLoad();
  void ReloadPage();
  void ShowFailure();
  void StartLoadingAnimation();
  void ShowMaximiseButton(bool isNormalSize);
  void SetShown(const char* name, bool isShown) const;

  std::unique_ptr<WebCommandManager> commands_;
  std::int32_t loadRetries_ = 3;
  std::wstring url_;
  toolkit::SAnimateImgWnd* loading_ = nullptr;
  toolkit::SWindow* loadingText_ = nullptr;
  toolkit::SWindow* browser_ = nullptr;
  std::function<void()> closeCallback_;
  std::function<void()> urlCallback_;
  std::function<void()> dismissCallback_;
  std::int32_t sizeKind_ = kEventMapSize;
  GameFollowing following_;
};

}  // namespace ui
