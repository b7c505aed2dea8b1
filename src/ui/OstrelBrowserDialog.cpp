#include "OstrelBrowserDialog.h"


#include "BrowserMessages.h"
#include "Config.h"
#include "DiabloIVDataManager.h"
#include "PageQuery.h"
#include "PageReports.h"
#include "SAnimateImgWnd.h"
#include "SCefBrowser.h"
#include "TextConversion.h"
#include "Translation.h"
#include "WindowApi.h"

namespace ui {

namespace {

constexpr int kCaptionHeight = 42;
constexpr std::int32_t kLoadRetries = 3;

struct PageSize {
  os::SIZE normal;
  os::SIZE enlarged;
};
// By size kind.
constexpr PageSize kPageSizes[] = {
    {{288, 274}, {570, 475}},
    {{750, 510}, {1024, 800}},
    {{1024, 800}, {1228, 960}},
};

const PageSize& PageSizeOf(std::int32_t sizeKind) {
  const bool isKnown = sizeKind >= 0 && sizeKind < static_cast<std::int32_t>(std::size(kPageSizes));
  return kPageSizes[isKnown ? sizeKind : 0];
}

std::string SizeText(int width, int height) { return std::to_string(width) + "," + std::to_string(height); }

data::DiabloIVDataManager& Manager() { return data::DiabloIVDataManager::GetInstance(); }

}  // namespace

OstrelBrowserDialog::OstrelBrowserDialog()
    : SHostWnd("LAYOUT:xml_diablo_iv_browser_dlg"), commands_(std::make_unique<WebCommandManager>(this)) {
  MapCommand("btn_close", [this] { OnClose(); });
  MapCommand("btn_max", [this] { Enlarge(); });
  MapCommand("btn_min", [this] { Restore(); });
}

void OstrelBrowserDialog::BindControls() {
  loading_ = FindChildByName2<toolkit::SAnimateImgWnd>("browser_dlg_loading");
  loadingText_ = FindChildByName("text_loading");
  toolkit::SWindow* page = FindChildByName("browser_dlg_web_page");
  browser_ = page != nullptr ? page->FindChildByName("browser_dlg_browser") : nullptr;
  if (toolkit::SWindow* reset = FindChildByName("reset_load_btn")) {
    reset->SubscribeEvent(toolkit::kEventCommand, [this](toolkit::EventArgs&) {
      ResetLoad();
      return true;
    });
  }
  if (toolkit::SWindow* watermark = FindChildByName("watermark")) {
    watermark->SetWindowText(os::Translate(L"数据来源：") + os::Utf8ToWide(config::DataSource()));
  }
  Attach(browser_, Handle());
  if (auto* control = dynamic_cast<controls::SCefBrowser*>(browser_)) {
    control->SetPopupOpeners(IsBridgeOrigin);
  }
}

void OstrelBrowserDialog::ApplyCaptionSkins(const std::string& kindName) {
  if (toolkit::SWindow* title = FindChildByName("img_caption_title")) {
    const std::string skin = kindName + "_title";
    title->SetAttribute("skin", skin);
    title->SetAttribute("size", skin == "worldboss_title" || skin == "lilith_title" ? "66,14" : "56,14");
  }
  if (toolkit::SWindow* logo = FindChildByName("caption_logo")) {
    logo->SetAttribute("skin", kindName + "_logo");
  }
}

void OstrelBrowserDialog::SetUrl(const std::wstring& address) {
  commands_->OnUrlChanged(address);
  url_ = address;
  if (urlCallback_) {
    urlCallback_();
  }
}

void OstrelBrowserDialog::ApplySize(int width, int height) {
  if (toolkit::SWindow* content = FindChildByName("layout_content")) {
    content->SetAttribute("size", "-2," + std::to_string(height - kCaptionHeight));
  }
  if (toolkit::SWindow* wnd = FindChildByName("wnd")) {
    wnd->SetAttribute("size", SizeText(width, height));
  }
  SetWindowSize({width, height});
}

void OstrelBrowserDialog::ShowPage(const std::string& kindName, std::int32_t sizeKind) {
  sizeKind_ = sizeKind;
  SetShown("watermark", sizeKind != kAltarPageSize);
  const os::SIZE normal = PageSizeOf(sizeKind).normal;
  ApplySize(normal.cx, normal.cy);
  ShowWindow(os::SW_SHOW);
  ShowMaximiseButton(true);
  SetShown("browser_dlg_web_page_failed", false);
  SetShown("browser_dlg_web_page", true);
  if (browser_ != nullptr) {
    browser_->SetVisible(true);
  }
  if (!url_.empty()) {
    LoadUrl(url_.c_str());
  }
  Manager().ReportDaily("web_diablo4_window_exposure", "web_diablo4_window_exposure_" + kindName,
                        PageProperty(kindName));
  if (toolkit::SWindow* wnd = FindChildByName("wnd")) {
    wnd->SetAttribute(L"alpha", Manager().GetAlphaText());
  }
}

void OstrelBrowserDialog::Enlarge() {
  const os::SIZE enlarged = PageSizeOf(sizeKind_).enlarged;
  ApplySize(enlarged.cx, enlarged.cy);
  ShowMaximiseButton(false);
  Manager().ReportDaily("web_diablo4_enlarge_click", "web_diablo4_enlarge_click");
}

void OstrelBrowserDialog::Restore() {
  const os::SIZE normal = PageSizeOf(sizeKind_).normal;
  ApplySize(normal.cx, normal.cy);
  ShowMaximiseButton(true);
}

void OstrelBrowserDialog::ShowMaximiseButton(bool isNormalSize) {
  toolkit::SWindow* enlarge = FindChildByName("btn_max");
  toolkit::SWindow* restore = FindChildByName("btn_min");
  if (enlarge != nullptr && restore != nullptr) {
    enlarge->SetVisible(isNormalSize);
    restore->SetVisible(!isNormalSize);
  }
}

void OstrelBrowserDialog::ClosePage() {
  LoadBlank();
  StartLoadingAnimation();
  if (browser_ != nullptr) {
    browser_->SetVisible(false);
  }
  ShowWindow(os::SW_HIDE);
  if (closeCallback_) {
    closeCallback_();
  }
}

void OstrelBrowserDialog::OnClose() {
  ClosePage();
  if (dismissCallback_) {
    dismissCallback_();
  }
}

void OstrelBrowserDialog::StartLoadingAnimation() {
  if (loading_ != nullptr) {
    loading_->Start();
    loading_->SetVisible(true);
  }
  if (loadingText_ != nullptr) {
    loadingText_->SetVisible(true);
  }
}

void OstrelBrowserDialog::OnLoadError(const char*, std::int32_t, std::int32_t, bool* handled) {
  if (loadRetries_ > 0) {
    --loadRetries_;
    if (os::PostMessage(Handle(), UM_RELOAD_PAGE, 0, 0)) {
      *handled = true;
      return;
    }
  }
  ShowFailure();
}

void OstrelBrowserDialog::ShowFailure() {
  SetShown("browser_dlg_web_page", false);
  SetShown("browser_dlg_web_page_failed", true);
}

void OstrelBrowserDialog::ReloadPage() {
  if (url_.empty()) {
    LoadBlank();
  } else {
    LoadUrl(url_.c_str());
  }
}

void OstrelBrowserDialog::ResetLoad() {
  SetShown("browser_dlg_web_page", true);
  SetShown("browser_dlg_web_page_failed", false);
  loadRetries_ = kLoadRetries;
  StartLoadingAnimation();
  --loadRetries_;
  if (!os::PostMessage(Handle(), UM_RELOAD_PAGE, 0, 0)) {
    ShowFailure();
  }
}

void OstrelBrowserDialog::OnLoadingChanged(bool isLoading) {
  if (isLoading) {
    return;  // the animation already runs: the layout, ClosePage or ResetLoad started it
  }
  if (loading_ != nullptr) {
    loading_->Stop();
    loading_->SetVisible(false);
  }
  if (loadingText_ != nullptr) {
    loadingText_->SetVisible(false);
  }
}

bool OstrelBrowserDialog::OnBeforeBrowse(std::int32_t transition, const char* address) {
  return commands_->OnNavigate(transition, os::AnsiToWide(address));
}

void OstrelBrowserDialog::OnCommand(std::int32_t, std::int32_t, std::int32_t, std::int32_t number,
                                    const char* argument) {
  commands_->Execute(number, os::WideToUtf8(os::AnsiToWide(argument)));
}

bool OstrelBrowserDialog::ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM,
                                               os::LRESULT& result) {
  switch (message) {
    case os::WM_MOVING:
      following_.OnMoving();
      result = 1;
      return true;
    case controls::UM_BROWSER_NOTIFY: {
      const auto* record = reinterpret_cast<const controls::BrowserNotifyRecord*>(wParam);
      result = record != nullptr ? Dispatch(record->code, record->detail.text, record->detail.value) : 0;
      return true;
    }
    case UM_RELOAD_PAGE:
      ReloadPage();
      result = 0;
      return true;
    case os::WM_KEYDOWN:
      if (wParam != os::VK_ESCAPE) {
        return false;
      }
      OnClose();
      result = 0;
      return true;
    default:
      return false;
  }
}

void OstrelBrowserDialog::SetShown(const char* name, bool isShown) const {
  if (toolkit::SWindow* window = FindChildByName(name)) {
    window->SetVisible(isShown);
  }
}

}  // namespace ui
