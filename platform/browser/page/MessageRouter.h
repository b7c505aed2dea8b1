#pragma once

#include <map>
#include <memory>
#include <vector>

#include "CefMessageRouter.h"
#include "engine/UiTaskQueue.h"
#include "page/QueryMessages.h"

namespace browser::page {

// The query router over the runtime's page script: queries arrive as
// process messages, answers leave through CefBrowser::SendProcessMessage
// into the frame (and script context) that asked. Each query is answered
// at most once. UI thread (callbacks called elsewhere are carried over).
class MessageRouter : public CefMessageRouterBrowserSide, public std::enable_shared_from_this<MessageRouter> {
 public:
  // `ui` carries answers given on other threads to the router's.
  explicit MessageRouter(engine::UiTaskQueue& ui) : ui_(ui) {}

  bool AddHandler(Handler* handler, bool first) override;
  bool RemoveHandler(Handler* handler) override;
  void CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) override;
  int GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) override;
  void OnBeforeClose(CefRefPtr<CefBrowser> browser) override;
  void OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) override;
  void OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) override;
  bool OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, cef_process_id_t sourceProcess,
                                CefRefPtr<CefProcessMessage> message) override;

  // Sends the one answer of query `queryId`; nothing when it is no longer pending.
  void Answer(std::int64_t queryId, bool isSuccess, int errorCode, const CefString& text);

 private:
  struct Query {
    CefRefPtr<CefBrowser> browser;
    std::int64_t frameIdentifier = 0;
    std::int64_t contextId = 0;
    std::int64_t pageId = 0;  // the id the page's function returned
    Handler* handler = nullptr;
  };

  void OnQuery(const CefRefPtr<CefBrowser>& browser, const query_messages::Query& query);
  void OnCancel(const CefRefPtr<CefBrowser>& browser, const query_messages::Place& place);
  // Drops the pending queries that `matches`, telling their handlers.
  template <typename Predicate>
  void CancelWhere(Predicate matches);

  engine::UiTaskQueue& ui_;
  std::vector<Handler*> handlers_;
  std::map<std::int64_t, Query> pending_;
  std::int64_t nextQueryId_ = 1;
};

}  // namespace browser::page
