#pragma once

// The names of the messages between the page side of the query bridge
// (the runtime's page script) and the query router, and their arguments.
namespace cef::query_messages {

// Page → program: frame identifier, frame context, query id, request text, persistent (0/1).
inline constexpr const char* kQuery = "ewQueryRequest";
// Page → program: frame identifier, frame context, query id.
inline constexpr const char* kCancel = "ewQueryCancel";
// Program → page: frame identifier, frame context, query id, success (0/1), error code, text.
inline constexpr const char* kAnswer = "ewQueryAnswer";

}  // namespace cef::query_messages
