#pragma once

#include <cstdint>
#include <optional>

#include "CefProcessMessage.h"

// The messages between the page side of the query bridge (the runtime's
// page script) and the query router, each with its one encoding as a
// process message and its one decoding, which refuses a message of another
// name or shape.
namespace browser::page::query_messages {

inline constexpr const char* kQuery = "ewQueryRequest";
inline constexpr const char* kCancel = "ewQueryCancel";
inline constexpr const char* kAnswer = "ewQueryAnswer";

// Which query of which frame's script context.
struct Place {
  std::int64_t frameIdentifier = 0;
  std::int64_t contextId = 0;
  std::int64_t queryId = 0;
};

// Page → program.
struct Query {
  Place place;
  CefString request;
  bool isPersistent = false;
};

// Page → program.
struct Cancel {
  Place place;
};

// Program → page.
struct Answer {
  Place place;
  bool isSuccess = false;
  int errorCode = 0;
  CefString text;
};

CefRefPtr<CefProcessMessage> Encode(const Query& query);
CefRefPtr<CefProcessMessage> Encode(const Cancel& cancel);
CefRefPtr<CefProcessMessage> Encode(const Answer& answer);

std::optional<Query> DecodeQuery(const CefProcessMessage& message);
std::optional<Cancel> DecodeCancel(const CefProcessMessage& message);
std::optional<Answer> DecodeAnswer(const CefProcessMessage& message);

}  // namespace browser::page::query_messages
