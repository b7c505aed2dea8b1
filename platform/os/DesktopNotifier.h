#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace os {

// One desktop notification, texts in UTF-8.
struct DesktopNotification {
  std::string summary;
  std::string body;       // may be empty
  std::string iconName;   // an icon theme name or an absolute file path; may be empty
  int expiryMs = -1;      // -1: the notification service's default
  std::string soundName;  // the "sound-name" hint (a sound theme name); empty: none

  bool operator==(const DesktopNotification&) const = default;
};

// Shows notifications through the freedesktop notification service on the
// session D-Bus (libnotify):
//
//   DesktopNotifier notifier("Emberwatch", [&log](std::string_view line) { log.Write(line); });
//   notifier.Show({.summary = "...", .iconName = "emberwatch", .expiryMs = 20000});
//
// Talking to the bus may block for as long as D-Bus lets a call wait, so a
// worker thread of its own does it; the thread starts with the first Show
// and is stopped and joined by the destructor. Without a bus or a
// notification service the notification is dropped and one line goes to
// `log`; the next line comes only after a notification has gone through
// again. `log` runs on the worker thread. A session without a bus
// (HasSessionBus) turns notifications off: one line goes to `log` from the
// constructor, and every Show is dropped at once.
class DesktopNotifier {
 public:
  using LogSink = std::function<void(std::string_view line)>;

  // Notifications waiting beyond this many are dropped (oldest kept).
  static constexpr std::size_t kMaxWaiting = 16;

  // Whether the session names its bus: $DBUS_SESSION_BUS_ADDRESS (other
  // than an "autolaunch:" one), else the login manager's user bus
  // $XDG_RUNTIME_DIR/bus. Asked for the bus without either, GLib would run
  // dbus-launch, which starts a bus (and that one a notification daemon)
  // that outlive the program; nothing here ever does. Any thread.
  static bool HasSessionBus();

  DesktopNotifier(std::string appName, LogSink log);
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // Any thread; never blocks on the bus.
  void Show(DesktopNotification notification);

 private:
  void Run();
  // Sends one notification; why it did not go through, empty when it did.
  std::string Send(const DesktopNotification& notification);
  void NoteOutcome(const std::string& failure);

  const std::string appName_;
  const LogSink log_;
  const bool isOff_;  // no session bus
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<DesktopNotification> waiting_;
  bool isStopping_ = false;
  std::thread worker_;
  // Worker thread only.
  bool isInitialised_ = false;
  bool isFailing_ = false;
};

}  // namespace os
