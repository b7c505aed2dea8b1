#pragma once

#include <string>

#include "SHostDialog.h"
#include "SProgress.h"
#include "UpdateDownload.h"

namespace ui {

// The update dialog, run modally by the overlay when a newer version is
// published: downloads the program into emberwatch.tmp beside the running
// one, shows the progress, offers Cancel and Retry, checks the download's
// signature and hands it to the replacement script, ending the process.
// Cancel and the close button end the dialog with 2; the caller then ends
// the process. UI thread only.
class DialogUpdate : public toolkit::SHostDialog {
 public:
  DialogUpdate();
  ~DialogUpdate() override;

 protected:
  bool ProcessWindowMessage(os::UINT message, os::WPARAM wParam, os::LPARAM lParam, os::LRESULT& result) override;

 private:
  void OnInitDialog();
  void OnDownloadNotice(int percentage, const update::DownloadNotice& notice);
  void OnDownloaded();
  void OnCancel();
  void OnCloseButton();
  void ShowError(const std::wstring& text);
  void RestartDownload();
  void ShowProgress(int percentage);
  void ShowCancelAs(const wchar_t* caption);

  toolkit::SProgress* progressControl_ = nullptr;
  toolkit::SWindow* progressValue_ = nullptr;
  toolkit::SWindow* errorText_ = nullptr;
  toolkit::SWindow* cancel_ = nullptr;
  update::UpdateDownload download_;
};

}  // namespace ui
