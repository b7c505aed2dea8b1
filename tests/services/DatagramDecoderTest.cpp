#include "DatagramDecoder.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Deflated.h"
#include "JsonText.h"
#include "TrackingServer.h"

namespace services {
namespace {

using namespace std::string_literals;
using namespace std::string_view_literals;
using testing_support::Deflated;

// What became of one datagram: a drop reason, or a stream and a body.
struct Decoded {
  std::optional<DropReason> failure;
  std::string stream;
  std::string body;
  bool operator==(const Decoded&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Decoded& decoded) {
  return decoded.failure ? out << "dropped " << EventStore::ReasonName(*decoded.failure)
                         : out << decoded.stream << " " << decoded.body;
}

Decoded Decode(DatagramDecoder& decoder, const std::string& text) {
  NewEvent event{0, "udp", {}, {}};
  const std::optional<DropReason> failure = decoder.Decode(Deflated(text), event);
  return failure ? Decoded{failure, {}, {}} : Decoded{std::nullopt, event.stream, event.body};
}

// What the program's JSON reader and compact writer make of `text`.
Decoded Reference(const std::string& text) {
  const std::optional<Json::Value> object = json::ParseJsonObject(text);
  if (!object) {
    return {DropReason::kNotJson, {}, {}};
  }
  const Json::Value& stream = (*object)["_x"];
  if (!stream.isString() || !TrackingServer::IsStreamName(stream.asString())) {
    return {DropReason::kNoStream, {}, {}};
  }
  return {std::nullopt, stream.asString(), json::CompactJsonText(*object)};
}

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Texts already compact are stored as they are, the rest after reading and
// writing; either way every text must come out as the JSON library makes it.
const std::vector<std::string> kTexts = {
    // compact
    R"({"_x":"s"})",
    R"({"_x":"gearloft_event_track","cookie_id":"5f0c6a4e","helltide":1,"pinned":true,"position":[120,-340],)"
    R"("shown_ms":1765771200000,"track_id":123456789012345678,"type":"track","window":null,"z":false})",
    "{\"_x\":\"s\"}\n",
    "{\"_x\":\"s\"}\r\n \t",
    R"({"":0,"A":[],"_x":"s","a":{},"ab":{"a":[1,{"b":[[]]}],"b":"x"}})",
    R"({"_x":"s","e":"\" \\ \n \t \b \f \r"})",
    "{\"_x\":\"s\",\"u\":\"\xC3\xA9 \x7F \xFF\"}",
    "{\"_x\":\"s\",\"\xC3\xA9\":1}",
    R"({"_x":"s","n":[0,-1,10,-9,999999999999999999]})",
    R"({"_x":"s","d":)" + Nested(20) + "}",
    // white space, order, duplicates
    R"( {"_x":"s"})",
    R"({ "_x":"s"})",
    R"({"_x": "s"})",
    R"({"_x":"s" ,"a":1})",
    R"({"_x":"s","a":[1, 2]})",
    R"({"b":1,"_x":"s"})",
    R"({"_x":"s","a":1,"a":2})",
    R"({"_x":"t","_x":"s"})",
    R"({"_x":"s","a":{"c":1,"b":2}})",
    // escapes the writer does not write, keys with escapes
    R"({"_x":"s","a":"\u00e9\u0001"})",
    R"({"_x":"s","a":"\/"})",
    R"({"_x":"s","a\u0062":1,"aa":2})",
    R"({"_x":"s","a\"":1})",
    R"({"_x":"\u0073"})",
    R"({"_x":"s","a":"\x"})",
    "{\"_x\":\"s\",\"a\":\"\x01\"}",
    "{\"_x\":\"s\",\"a\":\"\0\"}"s,
    // numbers the writer prints otherwise, or that do not fit 64 bits
    R"({"_x":"s","a":-0})",
    R"({"_x":"s","a":01})",
    R"({"_x":"s","a":1.0})",
    R"({"_x":"s","a":1.5})",
    R"({"_x":"s","a":1e2})",
    R"({"_x":"s","a":1E2})",
    R"({"_x":"s","a":-})",
    R"({"_x":"s","a":9223372036854775807})",
    R"({"_x":"s","a":-9223372036854775808})",
    R"({"_x":"s","a":18446744073709551615})",
    R"({"_x":"s","a":18446744073709551616})",
    R"({"_x":"s","a":1234567890123456789012345})",
    // comments, byte order mark, deep nesting
    R"({"_x":"s"}//c)",
    R"({/*c*/"_x":"s"})",
    "\xEF\xBB\xBF{\"_x\":\"s\"}",
    R"({"_x":"s","d":)" + Nested(40) + "}",
    R"({"_x":"s","d":)" + Nested(2000) + "}",
    // no stream
    R"({"a":1})",
    R"({"_x":1})",
    R"({"_x":null})",
    R"({"_x":""})",
    R"({"_x":"a/b"})",
    R"({"_x":"s\n"})",
    R"({"a":{"_x":"s"}})",
    R"({"_x":")" + std::string(TrackingServer::kMaxStreamChars + 1, 's') + R"("})",
    R"({"_x":")" + std::string(TrackingServer::kMaxStreamChars, 's') + R"("})",
    // not an object
    "[]",
    R"("s")",
    "1",
    "",
    R"({"_x":"s")",
    R"({"_x":"s",})",
    R"({"_x":"s"}})",
    R"({"_x":"s"}x)",
    R"({"_x":"s","a":[1,]})",
    R"({"_x":"s","a":tru})",
    R"({"_x":"s","a":nul})",
    R"({"_x":"s" "a":1})",
    R"({"_x":"s","a"})",
};

TEST(DatagramDecoderTest, MakesOfEveryTextWhatTheJsonLibraryMakesOfIt) {
  DatagramDecoder decoder;
  for (const std::string& text : kTexts) {
    EXPECT_EQ(Decode(decoder, text), Reference(text)) << text;
  }
}

// Every text one byte away from a compact one: cut short, or one byte
// replaced by one that means something in JSON.
TEST(DatagramDecoderTest, MakesOfNearMissesWhatTheJsonLibraryMakesOfThem) {
  const std::string compact = R"({"A":[1,-2,{"b":"c\"d"}],"_x":"s","ab":true,"b":null,"c":"\n","d":false,"e":0})";
  DatagramDecoder decoder;
  for (std::size_t at = 0; at < compact.size(); ++at) {
    const std::string cut = compact.substr(0, at);
    EXPECT_EQ(Decode(decoder, cut), Reference(cut)) << cut;
    for (const char c : " \"\\0-.e}],:{[Aa_x\x01\x80"sv) {
      std::string changed = compact;
      changed[at] = c;
      ASSERT_EQ(Decode(decoder, changed), Reference(changed)) << changed;
    }
  }
}

}  // namespace
}  // namespace services
