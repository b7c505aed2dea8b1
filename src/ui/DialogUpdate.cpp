#include "DialogUpdate.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "Config.h"
#include "DiabloIVDataManager.h"
#include "DownloadedImage.h"
#include "ModulePath.h"
#include "ReplaceScript.h"
#include "TextConversion.h"
#include "Translation.h"

namespace ui {

namespace {

constexpr wchar_t kCancelCaption[] = L"取消";
constexpr wchar_t kRetryCaption[] = L"重试";

std::string DownloadUrl() { return "http://" + config::DownloadHost() + "/Tools/emberwatch"; }

// `format` (a text with one %d) translated, then filled in.
std::wstring Formatted(const wchar_t* format, int value) {
  wchar_t text[256];
  std::swprintf(text, sizeof text / sizeof text[0], os::Translate(format).c_str(), value);
  return text;
}

// For the player who asks afterwards why nothing was updated.
void Note(const std::string& text) { data::DiabloIVDataManager::GetInstance().GetLog().WriteAndPrint(text); }

}  // namespace

DialogUpdate::DialogUpdate() : SHostDialog("LAYOUT:update_dlg") {
  MapCommand("btn_close", [this] { OnCloseButton(); });
  MapCommand("btn_cancel", [this] { OnCancel(); });
}

DialogUpdate::~DialogUpdate() { download_.Stop(); }

bool DialogUpdate::ProcessWindowMessage(os::UINT message, os::WPARAM, os::LPARAM, os::LRESULT& result) {
  if (message != os::WM_INITDIALOG) {
    return false;
  }
  OnInitDialog();
  result = 1;
  return true;
}

void DialogUpdate::OnInitDialog() {
  progressControl_ = FindChildByName2<toolkit::SProgress>("progress_control");
  progressValue_ = FindChildByName("progress_value");
  errorText_ = FindChildByName("error_text");
  cancel_ = FindChildByName("btn_cancel");
  download_.SetTarget(update::UpdatePaths(os::ExecutableFolder()).download, Handle(),
                      [this](int percentage, const update::DownloadNotice& notice) { OnDownloadNotice(percentage, notice); });
  download_.Start(DownloadUrl());
}

void DialogUpdate::OnDownloadNotice(int percentage, const update::DownloadNotice& notice) {
  switch (notice.kind) {
    case update::DownloadNotice::kProgress:
      ShowProgress(percentage);
      return;
    case update::DownloadNotice::kWritten:
      OnDownloaded();
      return;
    case update::DownloadNotice::kFailed:
      ShowFailure(notice.error == 0 ? Formatted(L"下载失败，错误代码：%d", notice.status) : notice.message);
      return;
    case update::DownloadNotice::kNotWritable:
      ShowFailure(notice.message);
      return;
    case update::DownloadNotice::kStalled:
      ShowFailure(Formatted(L"下载停滞：%d秒内几乎没有收到数据，请检查网络后重试！",
                            static_cast<int>(update::UpdateDownload::kStallTime.count())));
      return;
  }
}

void DialogUpdate::ShowFailure(const std::wstring& text) {
  Note("update failed: " + os::WideToUtf8(text));
  ShowError(text);
}

// A download that passes the check replaces the program through the script
// once this process has ended; one that fails is deleted. The running build
// itself is never installed again: that would start it only to find the
// same version page, and download it once more.
void DialogUpdate::OnDownloaded() {
  const update::UpdatePaths paths(os::ExecutableFolder());
  std::error_code ignored;
  if (update::IsRunningBuild(paths.download, os::ExecutablePath())) {
    std::filesystem::remove(paths.download, ignored);
    Note("update skipped: the published build is the one running");
    EndDialog(kGoOn);
    return;
  }
  std::string error;
  if (!update::VerifyDownloadedImage(paths.download, os::ExecutablePath(), config::UpdateTrust(), error)) {
    std::filesystem::remove(paths.download, ignored);
    Note("update refused: " + error);
    ShowError(os::Utf8ToWide(error));
    return;
  }
  download_.Stop();
  if (!update::WriteReplaceScript(paths, getpid(), error)) {
    Note("update not installed: " + error);
  }
  std::exit(0);
}

void DialogUpdate::OnCancel() {
  if (cancel_ != nullptr && cancel_->GetWindowText() == os::Translate(kRetryCaption)) {
    RestartDownload();
    return;
  }
  download_.Stop();
  EndDialog(kEndedByUser);
}

// After a failure the player goes on with this copy: a broken download host
// or a refused file must not keep anyone from the bar.
void DialogUpdate::OnCloseButton() {
  download_.Stop();
  EndDialog(showsError_ ? kGoOn : kEndedByUser);
}

void DialogUpdate::OnClose() { OnCloseButton(); }

void DialogUpdate::ShowError(const std::wstring& text) {
  showsError_ = true;
  ShowProgress(0);
  if (errorText_ != nullptr) {
    errorText_->SetWindowText(text);
    errorText_->SetVisible(true);
  }
  ShowCancelAs(kRetryCaption);
}

void DialogUpdate::RestartDownload() {
  showsError_ = false;
  ShowProgress(0);
  if (errorText_ != nullptr) {
    errorText_->SetVisible(false);
    errorText_->SetWindowText(L"");
  }
  ShowCancelAs(kCancelCaption);
  download_.Stop();
  download_.Start(DownloadUrl());
}

void DialogUpdate::ShowProgress(int percentage) {
  if (progressValue_ != nullptr) {
    progressValue_->SetWindowText(Formatted(L"进度：%d%%", percentage));
  }
  if (progressControl_ != nullptr) {
    progressControl_->SetValue(percentage);
  }
}

void DialogUpdate::ShowCancelAs(const wchar_t* caption) {
  if (cancel_ != nullptr) {
    cancel_->SetWindowText(os::Translate(caption));
    cancel_->SetVisible(true);
  }
}

}  // namespace ui
