#pragma once

#include <json/value.h>

#include <functional>
#include <memory>
#include <string>

#include "WindowTypes.h"
#include "requests/RequestRuntime.h"

namespace browser::page {

class PageBrowser;

// What a page needs of the process-wide runtime, besides what its requests
// need: the engine's life, the routing of its sessions' events, the page
// script's names. UI thread unless noted.
class PageRuntime : public requests::RequestRuntime {
 public:
  using UiAnswer = std::function<void(const Json::Value& result, const std::string& error)>;

  // Any thread; the answer arrives as a UI task.
  virtual bool Call(const std::string& method, const Json::Value& params, const std::string& sessionId,
                    UiAnswer onAnswer) = 0;

  // Starts the engine when it is not running; false when it cannot start.
  // The engine's pictures come at one device scale for all pages: the
  // scale of the page that starts it (others get their pictures scaled).
  virtual bool EnsureEngine(float deviceScale) = 0;
  // The device scale the running engine paints at (the one it was started
  // with); pages ask it for their metrics, as it paints wrongly at another.
  virtual float EngineScale() const = 0;
  // Counts engine starts; answers and events of an older engine are stale.
  // Any thread.
  virtual int EngineGeneration() const = 0;
  // Starts or stops the idle count-down after a page's needs changed.
  virtual void UpdateIdle() = 0;
  virtual void RemoveBrowser(int id) = 0;

  // Any thread: routes a session's events to its page.
  virtual void BindSession(const std::string& sessionId, const std::weak_ptr<PageBrowser>& browser) = 0;
  virtual void UnbindSession(const std::string& sessionId) = 0;
  // Any thread: every frame's session gets the same set-up; `onReady` runs
  // on the reader thread once the engine took all of it.
  virtual void SetUpSession(const std::string& sessionId, bool isPage, std::function<void()> onReady) = 0;

  // The names the page script uses. Any thread.
  virtual const std::string& BindingName() const = 0;
  virtual const std::string& AnswerName() const = 0;

  virtual void OpenPageWindow(const std::string& url, const std::string& title, os::HWND owner) = 0;

 protected:
  ~PageRuntime() = default;
};

}  // namespace browser::page
