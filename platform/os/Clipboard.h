#pragma once

#include <atomic>
#include <string>
#include <thread>

namespace os {

// Puts text on the desktop's clipboard (the CLIPBOARD selection) and serves
// it to other clients as UTF8_STRING, STRING (Latin-1, '?' for characters it
// cannot hold) and TEXT, until another client takes the selection or
// SetText replaces the text. A background thread with its own X connection
// and a small unmapped window answers the requests; it ends when the
// selection is lost, when the text is replaced, or when the object goes
// away (joined there, so no thread outlives it). The UI owns one Clipboard
// for the life of the program; once it is gone the text is no longer
// offered (no hand-over to a clipboard manager).
class Clipboard {
 public:
  // Texts whose UTF-8 form is longer are refused: they would need the
  // incremental transfer protocol, which is not spoken here.
  static constexpr std::size_t kMaxTextBytes = 1 << 20;

  Clipboard();
  ~Clipboard();
  Clipboard(const Clipboard&) = delete;
  Clipboard& operator=(const Clipboard&) = delete;

  // Whether the selection holds `text` now. False for a text over
  // kMaxTextBytes, without a display, or when the server refused us the
  // selection. Call from one thread (the UI thread); waits only for the
  // serving thread to take the selection.
  bool SetText(const std::wstring& text);
  // Whether the selection is still ours. Any thread.
  bool IsOwner() const { return isOwner_; }

 private:
  // Ends the serving thread, if any, and waits for it.
  void Stop();

  int wakeFd_;
  std::thread server_;
  std::atomic<bool> isOwner_{false};
};

}  // namespace os
