#pragma once

#include <string>

#include "SHostDialog.h"
#include "SProgress.h"
#include "UpdateDownload.h"

namespace ui {

// The update dialog, run modally by the overlay when another version is
// published: downloads the program into emberwatch.tmp beside the running
// one, shows the progress, offers Cancel and Retry, checks the download's
// signature and hands it to the replacement script, ending the process.
// What DoModal returns tells the caller whether to end the process too
// (kEndedByUser: Cancel or close during a download) or to go on (kGoOn: the
// player closed a failed or refused update, or the download is the running
// build). UI thread only.
class DialogUpdate : public toolkit::SHostDialog {
 public:
  static constexpr int kEndedByUser = 2;
  static constexpr int kGoOn = 3;

  DialogUpdate();
  ~DialogUpdate() override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;
  // A close from the window manager is the close button's.
  void OnClose() override;

 private:
  void OnInitDialog();
  void OnDownloadNotice(int percentage, const update::DownloadNotice& notice);
  void OnDownloaded();
  void OnCancel();
  void OnCloseButton();
  // A failure of the download: noted in the log, then shown.
  void ShowFailure(const std::wstring& text);
  void ShowError(const std::wstring& text);
  void RestartDownload();
  void ShowProgress(int percentage);
  void ShowCancelAs(const wchar_t* caption);

  toolkit::SProgress* progressControl_ = nullptr;
  toolkit::SWindow* progressValue_ = nullptr;
  toolkit::SWindow* errorText_ = nullptr;
  toolkit::SWindow* cancel_ = nullptr;
  bool showsError_ = false;
  update::UpdateDownload download_;
};

}  // namespace ui
