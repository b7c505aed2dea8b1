#include "DialogUpdate.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "Config.h"
#include "DownloadedImage.h"
#include "ModulePath.h"
#include "ReplaceScript.h"
#include "TextConversion.h"
#include "Translation.h"

namespace ui {

namespace {

constexpr int kEndedByUser = 2;
constexpr wchar_t kCancelCaption[] = L"取消";
constexpr wchar_t kRetryCaption[] = L"重试";

std::string DownloadUrl() { return "http://" + config::DownloadHost() + "/Tools/emberwatch"; }

// `format` (a text with one %d) translated, then filled in.
std::wstring Formatted(const wchar_t* format, int value) {
  wchar_t text[96];
  std::swprintf(text, sizeof text / sizeof text[0], os::Translate(format).c_str(), value);
  return text;
}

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
    case update::DownloadNotice::kFailed:
      ShowError(notice.error == 0 ? Formatted(L"下载失败，错误代码：%d", notice.status) : notice.message);
      break;
    case update::DownloadNotice::kProgress:
      ShowProgress(percentage);
      break;
    case update::DownloadNotice::kWritten:
      OnDownloaded();
      break;
    case update::DownloadNotice::kNotWritable:
      ShowError(notice.message);
      break;
  }
}

// A download that passes the check replaces the program through the script
// once this process has ended; one that fails is deleted.
void DialogUpdate::OnDownloaded() {
  const update::UpdatePaths paths(os::ExecutableFolder());
  std::string error;
  if (!update::VerifyDownloadedImage(paths.download, os::ExecutablePath(), config::UpdateTrust(), error)) {
    std::error_code ignored;
    std::filesystem::remove(paths.download, ignored);
    std::fprintf(stderr, "emberwatch: update refused: %s\n", error.c_str());
    ShowError(os::Utf8ToWide(error));
    return;
  }
  download_.Stop();
  if (!update::WriteReplaceScript(paths, getpid(), error)) {
    std::fprintf(stderr, "emberwatch: %s\n", error.c_str());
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

void DialogUpdate::OnCloseButton() {
  download_.Stop();
  EndDialog(kEndedByUser);
}

void DialogUpdate::ShowError(const std::wstring& text) {
  ShowProgress(0);
  if (errorText_ != nullptr) {
    errorText_->SetWindowText(text);
    errorText_->SetVisible(true);
  }
  ShowCancelAs(kRetryCaption);
}

void DialogUpdate::RestartDownload() {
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
