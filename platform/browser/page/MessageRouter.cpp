/*
 * Takes queries sent by page scripts, offers them to the registered handlers and returns one
 * result to the script context that asked. OnProcessMessageReceived decodes a message, OnQuery
 * files it in pending_ under a router id and offers it to the handlers in list order until one
 * accepts. The handler later answers through a QueryCallback, which leads to Answer on the
 * router's thread. Both Answer and CancelWhere take the entry out of pending_ before calling
 * outside code, so whichever comes first settles the query and the other finds nothing.
 */
#include "page/MessageRouter.h"

#include <algorithm>

#include "page/QueryMessages.h"

namespace browser::page {

namespace {

// The failure a page receives when no handler accepts its query.
constexpr int kUnhandledCode = -1;
constexpr const char* kUnhandledText = "Unhandled";

// Names its query by id and holds the router weakly, so a handler may keep the callback after the
// query is settled or the router is gone; a late answer then does nothing. The task queue is a
// plain reference and must still exist when an answer is given.
class QueryCallback : public CefMessageRouterBrowserSide::Callback {
 public:
  QueryCallback(std::weak_ptr<MessageRouter> router, engine::UiTaskQueue& ui, std::int64_t queryId)
      : router_(std::move(router)), ui_(ui), queryId_(queryId) {}

  void Success(const CefString& response) override { Send(true, 0, response); }
  void Failure(int errorCode, const CefString& errorMessage) override { Send(false, errorCode, errorMessage); }

 private:
  void Send(bool isSuccess, int errorCode, const CefString& text) {
    // Captures values rather than `this`, because the posted task may run after the callback
    // itself is gone.
    auto answer = [router = router_, queryId = queryId_, isSuccess, errorCode, text] {
      if (const auto alive = router.lock()) {
        alive->Answer(queryId, isSuccess, errorCode, text);
      }
    };
    // An answer given on another thread is carried to the router's; with
    // the runtime down there is no other thread to carry it to.
    if (ui_.IsUiThread() || !ui_.Post(answer)) {
      answer();
    }
  }

  std::weak_ptr<MessageRouter> router_;
  engine::UiTaskQueue& ui_;
  std::int64_t queryId_;
};


}  // namespace

bool MessageRouter::AddHandler(Handler* handler, bool first) {
  // A handler listed twice would be offered the same query twice, so duplicates are refused like
  // null.
  if (handler == nullptr || std::find(handlers_.begin(), handlers_.end(), handler) != handlers_.end()) {
    return false;
  }
  handlers_.insert(first ? handlers_.begin() : handlers_.end(), handler);
  return true;
}

bool MessageRouter::RemoveHandler(Handler* handler) {
  const auto found = std::find(handlers_.begin(), handlers_.end(), handler);
  if (found == handlers_.end()) {
    return false;
  }
  // Pending entries point to the handler by raw pointer, so they are cancelled along with its
  // registration.
  CancelWhere([handler](const Query& query) { return query.handler == handler; });
  handlers_.erase(found);
  return true;
}

void MessageRouter::CancelPending(CefRefPtr<CefBrowser> browser, Handler* handler) {
  CancelWhere([&](const Query& query) {
    // A null browser or handler means no restriction: with both null, the whole of pending_ is
    // cancelled.
    return (!browser || query.browser->IsSame(browser)) && (handler == nullptr || query.handler == handler);
  });
}

int MessageRouter::GetPendingCount(CefRefPtr<CefBrowser> browser, Handler* handler) {
  return static_cast<int>(std::count_if(pending_.begin(), pending_.end(), [&](const auto& entry) {
    const Query& query = entry.second;
    // A query still being offered has no handler yet and is not counted.
    return query.handler != nullptr && (!browser || query.browser->IsSame(browser)) &&
           (handler == nullptr || query.handler == handler);
  }));
}

void MessageRouter::OnBeforeClose(CefRefPtr<CefBrowser> browser) { CancelPending(browser, nullptr); }

void MessageRouter::OnRenderProcessTerminated(CefRefPtr<CefBrowser> browser) { CancelPending(browser, nullptr); }

void MessageRouter::OnBeforeBrowse(CefRefPtr<CefBrowser> browser, CefRefPtr<CefFrame> frame) {
  if (!browser) {
    return;
  }
  // A missing frame is treated like the main frame.
  if (!frame || frame->IsMain()) {
    CancelPending(browser, nullptr);  // the whole page goes, sub-frames with it
    return;
  }
  const std::int64_t frameIdentifier = frame->GetIdentifier();
  CancelWhere([&](const Query& query) {
    return query.browser->IsSame(browser) && query.frameIdentifier == frameIdentifier;
  });
}

bool MessageRouter::OnProcessMessageReceived(CefRefPtr<CefBrowser> browser, cef_process_id_t sourceProcess,
                                             CefRefPtr<CefProcessMessage> message) {
  if (!browser || !message || sourceProcess != PID_RENDERER) {
    return false;
  }
  if (message->GetName() == query_messages::kQuery) {
    // A message with this name counts as handled even when it cannot be decoded.
    if (const auto query = query_messages::DecodeQuery(*message)) {
      OnQuery(browser, *query);
    }
    return true;
  }
  if (message->GetName() == query_messages::kCancel) {
    if (const auto cancel = query_messages::DecodeCancel(*message)) {
      OnCancel(browser, cancel->place);
    }
    return true;
  }
  return false;
}

void MessageRouter::OnQuery(const CefRefPtr<CefBrowser>& browser, const query_messages::Query& asked) {
  const CefRefPtr<CefFrame> frame = browser->GetFrame(asked.place.frameIdentifier);
  if (!frame) {
    return;
  }
  const std::int64_t queryId = nextQueryId_++;
  // Filed before the handlers run, with no handler yet, so that one may answer from inside its
  // OnQuery.
  pending_[queryId] = Query{browser, asked.place.frameIdentifier, asked.place.contextId, asked.place.queryId, nullptr};
  auto callback = std::make_shared<QueryCallback>(weak_from_this(), ui_, queryId);
  // A copy: a handler may add or remove handlers while it runs.
  const std::vector<Handler*> handlers = handlers_;
  for (Handler* handler : handlers) {
    if (handler->OnQuery(browser, frame, queryId, asked.request, asked.isPersistent, callback)) {
      // The entry may be gone already. If query 1 is answered inside OnQuery, Answer has erased
      // entry 1 and there is nothing left to claim.
      if (const auto found = pending_.find(queryId); found != pending_.end()) {
        found->second.handler = handler;
      }
      return;
    }
  }
  Answer(queryId, false, kUnhandledCode, kUnhandledText);
}

void MessageRouter::OnCancel(const CefRefPtr<CefBrowser>& browser, const query_messages::Place& place) {
  CancelWhere([&](const Query& query) {
    return query.browser->IsSame(browser) && query.frameIdentifier == place.frameIdentifier &&
           query.contextId == place.contextId && query.pageId == place.queryId;
  });
}

template <typename Predicate>
void MessageRouter::CancelWhere(Predicate matches) {
  // Matching entries are moved out first and handlers told afterwards, since a handler may call
  // back into the router and change pending_ during the loop.
  std::vector<std::pair<std::int64_t, Query>> cancelled;
  for (auto it = pending_.begin(); it != pending_.end();) {
    if (matches(it->second)) {
      cancelled.emplace_back(it->first, std::move(it->second));
      it = pending_.erase(it);
    } else {
      ++it;
    }
  }
  for (const auto& [queryId, query] : cancelled) {
    if (query.handler != nullptr) {
      query.handler->OnQueryCanceled(query.browser, query.browser->GetFrame(query.frameIdentifier), queryId);
    }
  }
}

void MessageRouter::Answer(std::int64_t queryId, bool isSuccess, int errorCode, const CefString& text) {
  const auto found = pending_.find(queryId);
  if (found == pending_.end()) {
    return;
  }
  const Query query = std::move(found->second);
  pending_.erase(found);
  // The page knows its own id, not the router's, so pageId goes back with the frame and context.
  query.browser->SendProcessMessage(
      PID_RENDERER, query_messages::Encode(query_messages::Answer{{query.frameIdentifier, query.contextId, query.pageId},
                                                                  isSuccess, errorCode, text}));
}

}  // namespace browser::page
