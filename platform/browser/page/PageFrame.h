#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "CefBrowser.h"

namespace browser::page {

// One frame of a page, as the program sees it. The main frame object stays
// the same across engine restarts; others live while the engine's frame does.
// CefFrame calls: UI thread. The engine-side fields: any thread.
class PageFrame : public CefFrame {
 public:
  // What a frame asks of its page, which carries out the program's
  // requests of the frame. UI thread, except Browser (any).
  class Page {
   public:
    virtual CefRefPtr<CefBrowser> Browser() = 0;
    virtual void LoadUrlInFrame(const PageFrame& frame, const std::string& url) = 0;
    virtual void RunScriptInFrame(const PageFrame& frame, const std::string& code, const std::string& scriptUrl,
                                  int startLine) = 0;
    virtual void ViewSourceOf(const PageFrame& frame) = 0;

   protected:
    ~Page() = default;
  };

  // Where the frame lives in the engine: its session, frame id and the id of
  // its current default script context (0 while unknown).
  struct Place {
    std::string sessionId;
    std::string engineFrameId;
    int contextId = 0;
  };

  PageFrame(std::weak_ptr<Page> page, bool isMain);

  bool IsMain() const override { return isMain_; }
  std::int64_t GetIdentifier() const override { return identifier_; }
  CefString GetURL() const override;
  CefString GetSecurityOrigin() const override;
  CefRefPtr<CefBrowser> GetBrowser() const override;
  void LoadURL(const CefString& url) override;
  void ExecuteJavaScript(const CefString& code, const CefString& scriptUrl, int startLine) override;
  void ViewSource() override;

  Place GetPlace() const;
  void SetPlace(const std::string& sessionId, const std::string& engineFrameId);
  // A new default script context with its origin; the old one is gone.
  void SetContext(int contextId, const std::string& origin);
  // `url` in the program's form.
  void SetURL(const std::string& url);

 private:
  const std::weak_ptr<Page> page_;
  const bool isMain_;
  const std::int64_t identifier_;
  mutable std::mutex mutex_;
  Place place_;
  std::string url_;
  std::string origin_;
};

}  // namespace browser::page
