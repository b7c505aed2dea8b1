#pragma once

#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>
#include <zlib.h>

#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "EventStore.h"
#include "JsonReader.h"

namespace services {

// Turns the bytes of one tracking datagram (one zlib stream of a JSON
// object, its stream name in "_x") into the stream name and compact body of
// the event it carries, within the tracking server's bounds; the body is
// written as json::CompactJsonText writes it. A text already in that form (the
// program sends its events so) is taken as it is, without reading it into
// a JSON value and writing it back. Keeps its zlib stream and JSON reader
// and writer from one datagram to the next, so a stream of small datagrams
// pays no setup each. One thread at a time.
//
//   DatagramDecoder decoder;
//   NewEvent event{nowMs, "udp", {}, {}};
//   if (const std::optional<DropReason> failure = decoder.Decode(bytes, event)) ...
class DatagramDecoder {
 public:
  DatagramDecoder();
  ~DatagramDecoder();
  DatagramDecoder(const DatagramDecoder&) = delete;
  DatagramDecoder& operator=(const DatagramDecoder&) = delete;

  // Fills `event`'s stream and body from `bytes`; why the datagram is to be
  // dropped when it cannot (`event` then holds no meaning).
  std::optional<DropReason> Decode(std::string_view bytes, NewEvent& event);

 private:
  enum class Inflated { kComplete, kBroken, kTooLarge };
  Inflated InflateBounded(std::string_view bytes, std::string_view& text);
  std::optional<Json::Value> ReadObject(std::string_view text);
  std::string CompactText(const Json::Value& value);

  z_stream zlib_{};
  bool isZlibReady_ = false;  // false when zlib could not allocate its state
  std::string inflated_;      // room for the inflated text, reused
  json::JsonReader reader_;
  std::unique_ptr<Json::StreamWriter> writer_;
  std::ostringstream compact_;  // reused for every body
};

}  // namespace services
