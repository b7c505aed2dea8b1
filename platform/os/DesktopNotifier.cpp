#include "DesktopNotifier.h"

#include <libnotify/notify.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string_view>
#include <utility>

namespace os {

namespace {

constexpr char kSoundHint[] = "sound-name";

// The message of a failed call, and the error freed.
std::string TakeMessage(GError* error) {
  std::string message = error != nullptr ? error->message : "unknown error";
  g_clear_error(&error);
  return message;
}

// GLib ends the whole process when the session bus it shares goes away;
// a lost bus must cost only the notifications. GLib keeps that connection
// once made, also after the bus has gone. Empty when the bus answers.
std::string PrepareSessionBus() {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (bus == nullptr) {
    return "no session bus: " + TakeMessage(error);
  }
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  const bool isClosed = g_dbus_connection_is_closed(bus) != FALSE;
  g_object_unref(bus);
  return isClosed ? "the session bus has gone" : std::string{};
}

const char* TextOrNull(const std::string& text) { return text.empty() ? nullptr : text.c_str(); }

}  // namespace

bool DesktopNotifier::HasSessionBus() {
  if (const char* address = std::getenv("DBUS_SESSION_BUS_ADDRESS"); address != nullptr && *address != '\0') {
    return std::string_view(address).find("autolaunch:") == std::string_view::npos;
  }
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  struct stat status {};
  return runtime != nullptr && *runtime == '/' &&
         stat((std::string(runtime) + "/bus").c_str(), &status) == 0 && S_ISSOCK(status.st_mode);
}

DesktopNotifier::DesktopNotifier(std::string appName, LogSink log)
    : appName_(std::move(appName)), log_(std::move(log)), isOff_(!HasSessionBus()) {
  if (isOff_ && log_) {
    log_("DesktopNotifier: notifications are off (no session bus)");
  }
}

DesktopNotifier::~DesktopNotifier() {
  {
    std::lock_guard lock(mutex_);
    isStopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable()) {
    worker_.join();
  }
}

void DesktopNotifier::Show(DesktopNotification notification) {
  {
    std::lock_guard lock(mutex_);
    if (isOff_ || isStopping_ || waiting_.size() >= kMaxWaiting) {
      return;
    }
    waiting_.push_back(std::move(notification));
    if (!worker_.joinable()) {
      worker_ = std::thread([this] { Run(); });
    }
  }
  wake_.notify_one();
}

void DesktopNotifier::Run() {
  // Replies and signals of the bus arrive in a context of this thread's own.
  GMainContext* context = g_main_context_new();
  g_main_context_push_thread_default(context);
  for (;;) {
    DesktopNotification next;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return isStopping_ || !waiting_.empty(); });
      if (isStopping_) {
        break;
      }
      next = std::move(waiting_.front());
      waiting_.pop_front();
    }
    NoteOutcome(Send(next));
    while (g_main_context_iteration(context, FALSE)) {
    }
  }
  if (isInitialised_) {
    notify_uninit();
  }
  g_main_context_pop_thread_default(context);
  g_main_context_unref(context);
}

std::string DesktopNotifier::Send(const DesktopNotification& notification) {
  if (std::string failure = PrepareSessionBus(); !failure.empty()) {
    return failure;
  }
  if (!isInitialised_) {
    isInitialised_ = notify_init(appName_.c_str()) != FALSE;
    if (!isInitialised_) {
      return "the notification library did not start";
    }
  }
  NotifyNotification* shown = notify_notification_new(notification.summary.c_str(), TextOrNull(notification.body),
                                                      TextOrNull(notification.iconName));
  notify_notification_set_timeout(shown, notification.expiryMs);
  if (!notification.soundName.empty()) {
    notify_notification_set_hint_string(shown, kSoundHint, notification.soundName.c_str());
  }
  GError* error = nullptr;
  const bool isShown = notify_notification_show(shown, &error) != FALSE;
  g_object_unref(shown);
  return isShown ? std::string{} : "no notification service: " + TakeMessage(error);
}

void DesktopNotifier::NoteOutcome(const std::string& failure) {
  if (!failure.empty() && !isFailing_ && log_) {
    log_("DesktopNotifier: notifications are not shown (" + failure + ")");
  }
  isFailing_ = !failure.empty();
}

}  // namespace os
