/*
 * Writes and reads query messages as flat argument lists in which position alone gives a value its
 * meaning. The place takes positions 0 to 2 in each message and the rest follows from 3, so an
 * encoder and its decoder must change together. Decoders check name, position and type before they
 * copy anything out, and answer with nothing on a mismatch.
 */
#include "page/QueryMessages.h"

#include <limits>

namespace browser::page::query_messages {

namespace {

using Arguments = std::vector<CefProcessMessage::Argument>;

// Gives null both for an index past the end and for a value of another type, so the decoders can
// look up every position first and test them together. The pointer refers into the list and is
// good only as long as the list is unchanged.
template <typename T>
const T* At(const Arguments& arguments, std::size_t index) {
  return index < arguments.size() ? std::get_if<T>(&arguments[index]) : nullptr;
}

// Must run before anything else is added, because PlaceOf expects these three values at the front.
void Add(Arguments& arguments, const Place& place) {
  arguments.emplace_back(place.frameIdentifier);
  arguments.emplace_back(place.contextId);
  arguments.emplace_back(place.queryId);
}

std::optional<Place> PlaceOf(const Arguments& arguments) {
  const auto* frameIdentifier = At<std::int64_t>(arguments, 0);
  const auto* contextId = At<std::int64_t>(arguments, 1);
  const auto* queryId = At<std::int64_t>(arguments, 2);
  if (!frameIdentifier || !contextId || !queryId) {
    return std::nullopt;
  }
  return Place{*frameIdentifier, *contextId, *queryId};
}

}  // namespace

CefRefPtr<CefProcessMessage> Encode(const Query& query) {
  auto message = CefProcessMessage::Create(kQuery);
  Add(message->GetArgumentList(), query.place);
  // The request lands at position 3 and the persistent flag at 4, where DecodeQuery looks for
  // them.
  message->GetArgumentList().emplace_back(query.request);
  message->GetArgumentList().emplace_back(std::int64_t{query.isPersistent ? 1 : 0});
  return message;
}

CefRefPtr<CefProcessMessage> Encode(const Cancel& cancel) {
  auto message = CefProcessMessage::Create(kCancel);
  Add(message->GetArgumentList(), cancel.place);
  return message;
}

// After the place come the success flag at 3, the error code at 4 and the text at 5. Flag and code
// are widened to 64 bits, the one integer type the decoders accept.
CefRefPtr<CefProcessMessage> Encode(const Answer& answer) {
  auto message = CefProcessMessage::Create(kAnswer);
  Add(message->GetArgumentList(), answer.place);
  message->GetArgumentList().emplace_back(std::int64_t{answer.isSuccess ? 1 : 0});
  message->GetArgumentList().emplace_back(std::int64_t{answer.errorCode});
  message->GetArgumentList().emplace_back(answer.text);
  return message;
}

std::optional<Query> DecodeQuery(const CefProcessMessage& message) {
  const Arguments& arguments = message.GetArgumentList();
  const std::optional<Place> place = PlaceOf(arguments);
  const auto* request = At<CefString>(arguments, 3);
  const auto* persistent = At<std::int64_t>(arguments, 4);
  if (message.GetName() != kQuery || !place || !request || !persistent) {
    return std::nullopt;
  }
  // Any value other than 0 counts as persistent, though Encode writes only 0 or 1.
  return Query{*place, *request, *persistent != 0};
}

std::optional<Cancel> DecodeCancel(const CefProcessMessage& message) {
  const std::optional<Place> place = PlaceOf(message.GetArgumentList());
  if (message.GetName() != kCancel || !place) {
    return std::nullopt;
  }
  return Cancel{*place};
}

std::optional<Answer> DecodeAnswer(const CefProcessMessage& message) {
  const Arguments& arguments = message.GetArgumentList();
  const std::optional<Place> place = PlaceOf(arguments);
  const auto* isSuccess = At<std::int64_t>(arguments, 3);
  const auto* errorCode = At<std::int64_t>(arguments, 4);
  const auto* text = At<CefString>(arguments, 5);
  // The list must hold exactly six values, three for the place and three for the answer. The code
  // arrives in 64 bits, so one such as 2147483648 is refused here rather than changed by the cast
  // to int below.
  if (message.GetName() != kAnswer || arguments.size() != 6 || !place || !isSuccess || !errorCode || !text ||
      *errorCode < std::numeric_limits<int>::min() || *errorCode > std::numeric_limits<int>::max()) {
    return std::nullopt;
  }
  return Answer{*place, *isSuccess != 0, static_cast<int>(*errorCode), *text};
}

}  // namespace browser::page::query_messages
