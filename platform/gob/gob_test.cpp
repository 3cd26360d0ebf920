/*
 * Pins the gob encoder and decoder to fixed byte streams, then checks them against each other and
 * against damaged input. Hex vectors become streams through `unhex` and are decoded into local
 * records, whose defaulted equality compares whole values; `hex` goes the other way for expected
 * bytes. Other tests encode one record type and decode into another, to exercise field matching,
 * skipping and type checks. The last test takes a stream apart with `messages`, edits a body and
 * rebuilds it with `stream`, which counts the lengths anew. A Decoder keeps a view of its input,
 * so a stream read value by value must stay alive and unchanged until the last Decode.
 */
#include "platform/gob/gob.hpp"

#include "platform/record/testing/records.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace {

using vorn::record::F;
using Bytes = std::vector<uint8_t>;

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Takes two digits per byte, so "ff" becomes 255 and then the char with that bit pattern. The
// bound `i + 1 < h.size()` drops a lone last digit, and an empty string gives an empty stream.
std::string unhex(std::string_view h) {
  std::string out;
  for (size_t i = 0; i + 1 < h.size(); i += 2) out.push_back(static_cast<char>(std::stoi(std::string(h.substr(i, 2)), nullptr, 16)));
  return out;
}

std::string hex(std::string_view s) {
  static const char* d = "0123456789abcdef";
  std::string out;
  // The bytes must be read as unsigned: where char is signed, 0xff would be -1, and `c >> 4` would
  // index before the start of the digit table instead of giving 15.
  for (unsigned char c : s) {
    out.push_back(d[c >> 4]);
    out.push_back(d[c & 15]);
  }
  return out;
}

// The shapes of the reference vectors' records.
using ::vorn::record::testing::Quote;
using ::vorn::record::testing::SNode;

// The order in `vornFields` sets the field numbers that the wire deltas count, Kind being 0 and
// Value 5. The vectors below depend on it for the encoder's side, while decoding matches by name.
struct Request {
  std::string Kind, Name;
  std::vector<Bytes> State;
  int64_t NodeID = 0;
  std::string Event, Value;
  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Kind", &Request::Kind), F("Name", &Request::Name), F("State", &Request::State),
                           F("NodeID", &Request::NodeID), F("Event", &Request::Event), F("Value", &Request::Value));
  }
  bool operator==(const Request&) const = default;
};

// `Tree` is optional, so a response without a tree compares unequal to one that holds an empty
// node.
struct Response {
  std::vector<Bytes> State;
  std::optional<SNode> Tree;
  static constexpr const char* vornName = "Response";
  static constexpr auto vornFields() { return std::make_tuple(F("State", &Response::State), F("Tree", &Response::Tree)); }
  bool operator==(const Response&) const = default;
};

struct Scalars {
  bool B = false;
  int64_t I = 0;
  uint64_t U = 0;
  // Travels under the name "F". A member called `F` would hide the helper `F` inside `vornFields`,
  // and the calls there would not compile.
  double Fl = 0;
  std::string S;
  Bytes By;
  static constexpr const char* vornName = "Scalars";
  static constexpr auto vornFields() {
    return std::make_tuple(F("B", &Scalars::B), F("I", &Scalars::I), F("U", &Scalars::U), F("F", &Scalars::Fl),
                           F("S", &Scalars::S), F("By", &Scalars::By));
  }
  bool operator==(const Scalars&) const = default;
};

// Three messages: 0d bytes defining id 66 (ff83 is -66, negative for a definition), 27 hex bytes
// defining Quote as id 65, then the value. The value starts ff84 for id 66, 00 because a list is
// not a struct, and 02 for its two elements; each element is a run of field deltas and strings
// closed by 00.
const char* quotesHex =
    "0dff83020102ff840001ff82000027ff810301010551756f746501ff820001020106417574686f72010c00010454657874010c0000007aff840002010b"
    "496c7365204d6172726f77013441206c6974746c6520636f7079696e6720697320626574746572207468616e2061206c6974746c6520646570656e64"
    "656e63792e00010e4f736b6172204272616e6476696b011f5768656e20696e20646f7562742c2075736520627275746520666f7263652e00";
// The same two definitions, 14 and 40 bytes with their length bytes, then a four-byte value: id
// 66, the zero delta and a count of 0. The malformed-input test cuts the definitions out by those
// sizes, so a change here must be followed there.
const char* quotesEmptyHex =
    "0dff83020102ff840001ff82000027ff810301010551756f746501ff820001020106417574686f72010c00010454657874010c00000004ff840000";
// The value message sends Kind, Name, State, NodeID and Event, each one field after the last, so
// each delta is 01. NodeID is 04 on the wire, the signed form of 2. Value is empty and left out.
const char* requestEventHex =
    "51ff85030101075265717565737401ff8600010601044b696e64010c0001044e616d65010c000105537461746501ff880001064e6f6465494401040001"
    "054576656e74010c00010556616c7565010c00000017ff87020101095b5d5b5d75696e743801ff8800010a000029ff8601056576656e74010d53657276"
    "6572436f756e74657201020130025b5d01040105636c69636b00";
// Only Name is sent. Counting starts before field 0, so a first delta of 02 lands on field 1 and
// passes over Kind.
const char* requestFirstHex =
    "51ff85030101075265717565737401ff8600010601044b696e64010c0001044e616d65010c000105537461746501ff880001064e6f6465494401040001"
    "054576656e74010c00010556616c7565010c00000017ff87020101095b5d5b5d75696e743801ff8800010a000012ff86020d536572766572436f756e74"
    "657200";
// In the first kid, 0300 moves three fields on from Tag to Attrs and gives a count of 0. An empty
// map that is sent must therefore decode to the same value as one left out, or the comparison with
// `sampleResponse` fails.
const char* responseHex =
    "2bff8903010108526573706f6e736501ff8a0001020105537461746501ff880001045472656501ff8c00000017ff87020101095b5d5b5d75696e743801"
    "ff8800010a000055ff8b03010105534e6f646501ff8c000107010249440104000103546167010c00010454657874010c00010448544d4c010c00010541"
    "7474727301ff8e0001064576656e747301ff900001044b69647301ff9200000021ff8d040101116d61705b737472696e675d737472696e6701ff8e0001"
    "0c010c000016ff8f020101085b5d737472696e6701ff9000010c00001cff910201010d5b5d2a6d61696e2e534e6f646501ff920001ff8c000044ff8a01"
    "0201310f5b7b2254223a312c2256223a317d5d010203646976030105636c6173730178020201020106627574746f6e0300010105636c69636b00030268"
    "69000000";
// One definition and two values of the same type. The second value is 02, a delta to field I, then
// fa for six more bytes holding 2^41, which halves to 2^40 as a signed number.
const char* scalarsTwiceHex =
    "3aff93030101075363616c61727301ff94000106010142010200010149010400010155010600010146010800010153010c0001024279010a00000019ff"
    "94010101fe010101fe012c01fef83f0102c3a9010200ff000bff9402fa02000000000000";

const std::vector<Quote> twoQuotes = {
    {"Ilse Marrow", "A little copying is better than a little dependency."},
    {"Oskar Brandvik", "When in doubt, use brute force."}};

// Must stay equal to what `responseHex` holds. The second State entry is 15 bytes long, its 0f
// prefix on the wire, and the `text` node sets no field but Text, so its ID, Tag and lists come
// from the defaults.
Response sampleResponse() {
  SNode button{.ID = 1, .Tag = "button", .Events = {"click"}};
  SNode text{.Text = "hi"};
  SNode root{.Tag = "div", .Attrs = {{"class", "x"}}, .Kids = {button, text}};
  return Response{.State = {B("1"), B(R"([{"T":1,"V":1}])")}, .Tree = root};
}

TEST(GobVectors, ReferenceStreamsDecodeToTheirValues) {
  {
    std::vector<Quote> q;
    ASSERT_TRUE(vorn::gob::Decode(unhex(quotesHex), q).ok()) << vorn::gob::Decode(unhex(quotesHex), q).message();
    EXPECT_EQ(q, twoQuotes);
  }
  {
    // Starts with an entry so that a count of zero has to empty the list, not merely leave it
    // alone.
    std::vector<Quote> q = {{"stale", "entry"}};
    ASSERT_TRUE(vorn::gob::Decode(unhex(quotesEmptyHex), q).ok());
    EXPECT_TRUE(q.empty());
  }
  {
    Request r;
    ASSERT_TRUE(vorn::gob::Decode(unhex(requestEventHex), r).ok());
    EXPECT_EQ(r, (Request{.Kind = "event", .Name = "ServerCounter", .State = {B("0"), B("[]")}, .NodeID = 2, .Event = "click"}));
  }
  {
    Request r;
    ASSERT_TRUE(vorn::gob::Decode(unhex(requestFirstHex), r).ok());
    EXPECT_EQ(r, (Request{.Name = "ServerCounter"}));
  }
  {
    Response r;
    ASSERT_TRUE(vorn::gob::Decode(unhex(responseHex), r).ok());
    EXPECT_EQ(r, sampleResponse());
  }
  {
    // The decoder reads from `s` across both calls, so the bytes need a name; a temporary from
    // `unhex` would be gone before the first Decode.
    std::string s = unhex(scalarsTwiceHex);
    vorn::gob::Decoder d(s);
    Scalars a, b;
    ASSERT_TRUE(d.Decode(a).ok());
    ASSERT_TRUE(d.Decode(b).ok());
    EXPECT_TRUE(d.done());
    EXPECT_EQ(a, (Scalars{.B = true, .I = -129, .U = 300, .Fl = 1.5, .S = "é", .By = {0, 255}}));
    // Fields the second value leaves out keep the initializers of `b`; nothing carries over from
    // the first value.
    EXPECT_EQ(b, (Scalars{.I = int64_t(1) << 40}));
  }
  {
    int64_t v = 0;
    // Length 3, type id 04 (signed 2, the predefined integer type, which needs no definition), the
    // zero delta of a non-struct, and 03, which is -2.
    ASSERT_TRUE(vorn::gob::Decode(unhex("03040003"), v).ok());
    EXPECT_EQ(v, -2);
  }
}

TEST(GobPrimitives, NumbersHaveTheirFixedEncodings) {
  using namespace vorn::gob::internal;
  // The lambdas capture nothing, so they convert to the plain function pointer `put`, and each row
  // can call a different writer with its own argument.
  struct Case {
    std::string want;
    void (*put)(std::string&);
  };
  // Unsigned values up to 127 take one byte. Larger ones start with the negated byte count and
  // follow with the bytes, highest first: 300 is fe 01 2c. Signed values are shifted left by one,
  // and negative ones are complemented first and get the low bit set: -129 gives 128, then 257, so
  // fe 01 01. Floats send their bits with the bytes reversed, which turns the trailing zeros of
  // 1.5 into leading ones that are dropped, leaving fe f8 3f.
  const Case cases[] = {
      {"00", [](std::string& b) { putUint(b, 0); }},
      {"7f", [](std::string& b) { putUint(b, 127); }},
      {"ff80", [](std::string& b) { putUint(b, 128); }},
      {"fe012c", [](std::string& b) { putUint(b, 300); }},
      {"f8ffffffffffffffff", [](std::string& b) { putUint(b, UINT64_MAX); }},
      {"03", [](std::string& b) { putInt(b, -2); }},
      {"02", [](std::string& b) { putInt(b, 1); }},
      {"fe0101", [](std::string& b) { putInt(b, -129); }},
      {"f8ffffffffffffffff", [](std::string& b) { putInt(b, INT64_MIN); }},
      {"f8fffffffffffffffe", [](std::string& b) { putInt(b, INT64_MAX); }},
      {"fef83f", [](std::string& b) { putFloat(b, 1.5); }},
  };
  for (const auto& c : cases) {
    std::string b;
    c.put(b);
    EXPECT_EQ(hex(b), c.want);
  }
  // And back: the extremes survive the reader.
  std::string b;
  putInt(b, INT64_MIN);
  putInt(b, INT64_MAX);
  putUint(b, UINT64_MAX);
  Reader r(b);
  int64_t lo, hi;
  uint64_t u;
  // Reads must follow the order of the writes, since nothing in the bytes tells one number from
  // the next. The variables have no initial value, so the test has to stop here if a read fails.
  ASSERT_TRUE(r.readInt(lo) && r.readInt(hi) && r.readUint(u));
  EXPECT_EQ(lo, INT64_MIN);
  EXPECT_EQ(hi, INT64_MAX);
  EXPECT_EQ(u, UINT64_MAX);
}

// Encodes into a fresh stream and decodes into a value-initialized target. The temporary stream
// lives until the end of the full expression, long enough for the decoder's view. The check is an
// EXPECT because a fatal ASSERT cannot be used in a function that returns a value.
template <class T>
T roundTrip(const T& v) {
  T back{};
  auto err = vorn::gob::Decode(vorn::gob::Encode(v), back);
  EXPECT_TRUE(err.ok()) << err.message();
  return back;
}

TEST(GobEncoder, EveryTypeRoundTrips) {
  EXPECT_EQ(roundTrip(twoQuotes), twoQuotes);
  EXPECT_EQ(roundTrip(std::vector<Quote>{}), std::vector<Quote>{});
  EXPECT_EQ(roundTrip(sampleResponse()), sampleResponse());
  // The explicit length 3 keeps the zero byte inside the string; building from the literal alone
  // would stop at "a". The integers sit at the ends of their ranges.
  Scalars s{.B = true, .I = INT64_MIN, .U = UINT64_MAX, .Fl = -0.25, .S = std::string("a\0b", 3), .By = {0, 1, 255}};
  EXPECT_EQ(roundTrip(s), s);
  Request r{.Kind = "event", .Name = "N", .State = {B(""), B("[]"), B("")}, .NodeID = -7, .Event = "click", .Value = "v"};
  EXPECT_EQ(roundTrip(r), r);  // empty byte strings inside a list still travel
  // The target starts at 0 as well, so what this adds is that a top-level zero still makes a value
  // message; with no message, Decode would report an error.
  EXPECT_EQ(roundTrip(int64_t(0)), 0);
  EXPECT_EQ(roundTrip(std::string("top")), "top");
  EXPECT_EQ(roundTrip(std::map<std::string, std::string>{{"a", "1"}, {"", ""}}),
            (std::map<std::string, std::string>{{"a", "1"}, {"", ""}}));
  Response noTree{.State = {B("x")}};
  EXPECT_EQ(roundTrip(noTree), noTree);  // an absent pointer stays absent
}

TEST(GobEncoder, DescribesEachTypeOnceAndSkipsZeroFields) {
  vorn::gob::Encoder enc;
  enc.Encode(Scalars{.B = true});
  // Marks where the definitions and the first value end, so that the text after this offset is
  // exactly what the second Encode added.
  size_t first = enc.bytes().size();
  enc.Encode(Scalars{.I = int64_t(1) << 40});
  // The second value is one bare message: length, id, field delta 2, the int, end.
  EXPECT_EQ(hex(enc.bytes().substr(first)), "0bff8202fa02000000000000");
  Scalars a, b;
  vorn::gob::Decoder d(enc.bytes());
  ASSERT_TRUE(d.Decode(a).ok());
  ASSERT_TRUE(d.Decode(b).ok());
  EXPECT_EQ(b.I, int64_t(1) << 40);
  // A zero record sends no fields at all.
  EXPECT_EQ(hex(vorn::gob::Encode(Quote{})).substr(hex(vorn::gob::Encode(Quote{})).size() - 8), "03ff8200");
}

// A newer peer's record: fields this side lacks, of types it never sees otherwise.
struct Inner {
  std::string Deep;
  std::vector<int64_t> Nums;
  static constexpr const char* vornName = "Inner";
  static constexpr auto vornFields() { return std::make_tuple(F("Deep", &Inner::Deep), F("Nums", &Inner::Nums)); }
};
// Author and Text are the two fields that Quote knows, and they stand between fields it lacks. A
// skip that stops a byte early or late would make the next delta wrong. Index comes last, so its
// skip must end right at the record's terminator.
struct QuoteV2 {
  std::map<std::string, int64_t> Counts;
  std::string Author;
  Inner Nested;
  std::vector<Inner> More;
  double Score = 0;
  std::string Text;
  std::map<int64_t, std::vector<std::string>> Index;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Counts", &QuoteV2::Counts), F("Author", &QuoteV2::Author), F("Nested", &QuoteV2::Nested),
                           F("More", &QuoteV2::More), F("Score", &QuoteV2::Score), F("Text", &QuoteV2::Text),
                           F("Index", &QuoteV2::Index));
  }
};

TEST(GobDecoder, SkipsFieldsTheTargetLacks) {
  QuoteV2 v{.Counts = {{"a", 1}, {"b", -2}},
            .Author = "A",
            .Nested = {"d", {1, 2, 3}},
            .More = {{"x", {}}, {"", {9}}},
            .Score = 2.5,
            .Text = "T",
            .Index = {{7, {"p", "q"}}}};
  // Two equal elements: the second is read correctly only if the first was consumed to its exact
  // end, including the skipped fields.
  std::vector<QuoteV2> list = {v, v};
  std::vector<Quote> got;
  auto err = vorn::gob::Decode(vorn::gob::Encode(list), got);
  ASSERT_TRUE(err.ok()) << err.message();
  EXPECT_EQ(got, (std::vector<Quote>{{"A", "T"}, {"A", "T"}}));
}

// One wire struct can feed two record types in one value: here the stream's Node describes
// both the outer record and the elements of its Sub list, which the target reads as a record
// with fewer fields. What the decoder learnt about the inner one must not steer the fields of
// the outer one that follow the list.
struct Node {
  std::vector<Node> Sub;
  std::string Name;
  static constexpr const char* vornName = "Node";
  static constexpr auto vornFields() { return std::make_tuple(F("Sub", &Node::Sub), F("Name", &Node::Name)); }
};
// Name is field 0 here but field 1 in the wire's Node, whereas `Outer` has it as field 1 too. A
// field mapping kept per wire struct alone would mix the two up.
struct Leaf {
  std::string Name;
  static constexpr const char* vornName = "Leaf";
  static constexpr auto vornFields() { return std::make_tuple(F("Name", &Leaf::Name)); }
};
struct Outer {
  std::vector<Leaf> Sub;
  std::string Name;
  static constexpr const char* vornName = "Outer";
  static constexpr auto vornFields() { return std::make_tuple(F("Sub", &Outer::Sub), F("Name", &Outer::Name)); }
};

TEST(GobDecoder, OneWireStructCanFeedTwoRecordTypesInOneValue) {
  Node tree{{Node{{}, "inner"}, Node{{}, "second"}}, "outer"};
  Outer got;
  auto err = vorn::gob::Decode(vorn::gob::Encode(tree), got);
  ASSERT_TRUE(err.ok()) << err.message();
  ASSERT_EQ(got.Sub.size(), 2u);
  EXPECT_EQ(got.Sub[0].Name, "inner");
  EXPECT_EQ(got.Sub[1].Name, "second");
  EXPECT_EQ(got.Name, "outer");
}

// The reference encoder's streams for T{A: "a", Any: <interface>, Z: "z"}: first holding
// Inner{Deep: "d"}, then W{Label: "w", Held: Inner{Deep: "x"}} (an interface inside an
// interface). Defining the concrete type ends the message in the middle of the value.
struct AZ {
  std::string A, Z;
  static constexpr const char* vornName = "T";
  static constexpr auto vornFields() { return std::make_tuple(F("A", &AZ::A), F("Z", &AZ::Z)); }
};

TEST(GobDecoder, SkipsInterfaceValuesThatSpanMessages) {
  // In the first stream the second message starts the T value, sends A and the concrete type's
  // name, and ends with the definition of Inner. The third message, 11 bytes, holds id 66, a
  // length of 4 with the Inner value, and then Z. A reader that stopped at the end of the second
  // message would lose Z.
  const char* streams[] = {
      "23ff81030101015401ff82000103010141010c000103416e7901100001015a010c0000002dff82010161010a6d61696e2e496e6e6572ff830301"
      "0105496e6e657201ff84000101010444656570010c0000000bff84040101640001017a00",
      "23ff81030101015401ff82000103010141010c000103416e7901100001015a010c0000002fff8201016101066d61696e2e57ff850301010157"
      "01ff8600010201054c6162656c010c00010448656c6401100000003bff862b010177010a6d61696e2e496e6e6572ff8303010105496e6e6572"
      "01ff84000101010444656570010c00000008ff8404010178000001017a00",
  };
  for (const char* h : streams) {
    std::string in = unhex(h);
    vorn::gob::Decoder d(in);
    AZ v;
    auto err = d.Decode(v);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(v.A, "a");
    EXPECT_EQ(v.Z, "z");
    // Shows that the one value used up the messages it spans, with no part left to be taken for a
    // next value.
    EXPECT_TRUE(d.done());
    // Cut anywhere, the same stream fails cleanly.
    for (size_t n = 0; n < in.size(); n++) {
      AZ cut;
      EXPECT_TRUE(vorn::gob::Decode(in.substr(0, n), cut).failed()) << n;
    }
  }
}

TEST(GobDecoder, EveryTruncationOfEveryVectorFails) {
  struct Case {
    const char* hex;
    // Needed for the stream with two values: cut after 85 bytes it is a complete stream of one
    // value, so the truncation shows only when a second value is asked for.
    int values;  // how many values the full stream holds
  };
  const Case cases[] = {{quotesHex, 1}, {quotesEmptyHex, 1}, {requestEventHex, 1}, {requestFirstHex, 1}, {responseHex, 1}, {scalarsTwiceHex, 2}};
  // Decodes every value the full stream holds, into the matching shape or an unrelated one.
  auto decodesWhole = [](const std::string& in, int values, auto target) {
    // `target` is a copy, so each attempt starts from an empty record; within one attempt it is
    // reused for the following values.
    vorn::gob::Decoder d(in);
    for (int i = 0; i < values; i++)
      if (d.Decode(target).failed()) return false;
    return true;
  };
  for (const auto& c : cases) {
    std::string full = unhex(c.hex);
    for (size_t n = 0; n < full.size(); n++) {
      std::string cut = full.substr(0, n);
      // The record that matches the vector has to fail on the missing bytes, and the unrelated
      // ones on their types. One success among the four is enough to fail the test.
      bool anyOk = decodesWhole(cut, c.values, std::vector<Quote>{}) || decodesWhole(cut, c.values, Request{}) ||
                   decodesWhole(cut, c.values, Response{}) || decodesWhole(cut, c.values, Scalars{});
      EXPECT_FALSE(anyOk) << c.hex << " cut at " << n;
    }
  }
}

// A value that fails part way hands over what decoded whole before the failure, and nothing of
// the element or map value it failed in.
TEST(GobDecoder, AFailureKeepsOnlyWhatDecodedWhole) {
  // The last byte ends the second record; a field delta in its place sends the record on past
  // the message's end.
  std::string list = unhex(quotesHex);
  list.back() = 0x05;
  std::vector<Quote> quotes;
  EXPECT_TRUE(vorn::gob::Decode(list, quotes).failed());
  EXPECT_EQ(quotes, (std::vector<Quote>{twoQuotes[0]}));

  const std::map<std::string, Quote> both = {{"a", twoQuotes[0]}, {"b", twoQuotes[1]}};
  std::string map = vorn::gob::Encode(both);
  // The last byte closes the record under "b", the later key in the map's order, so the damage
  // falls in that entry and "a" has already been stored whole.
  map.back() = 0x05;
  std::map<std::string, Quote> got;
  EXPECT_TRUE(vorn::gob::Decode(map, got).failed());
  EXPECT_EQ(got, (std::map<std::string, Quote>{{"a", twoQuotes[0]}}));
}

// One message: its length, then the body given in hex.
std::string msg(std::string_view bodyHex) {
  std::string body = unhex(bodyHex);
  std::string out;
  vorn::gob::internal::putUint(out, body.size());
  return out + body;
}

TEST(GobDecoder, MalformedInputIsRefused) {
  // The definitions of []Quote (id 66, ff84) and Quote (id 65, ff82) from the reference.
  const std::string quoteDefs = unhex(quotesEmptyHex).substr(0, 54);
  // `want` is matched as a part of the message, so the wording around it may change without
  // touching the table.
  struct Case {
    const char* what;
    std::string input;
    const char* want;  // part of the error message
  };
  // Most rows damage one spot after valid definitions. `quoteDefs.substr(14)` leaves out the first
  // definition, so only Quote is repeated. The row with count 3 has three bytes after the count,
  // so it passes the test of the count against the input; its first element then uses all three
  // (01 01 41), and the second finds nothing. A delta of 3 from before field 0 reaches field 2,
  // one past the two that Quote has.
  const Case cases[] = {
      {"empty input", "", "no value"},
      {"message length past the end", unhex("7fff84"), "exceeds input"},
      {"zero-length message", unhex("00"), "empty message"},
      {"nine-byte integer", msg("f7010203040506070809"), "type id"},
      {"undefined type id", msg("ff9000"), "undefined type"},
      {"type id zero", msg("0000"), "type id 0"},
      {"most negative type id", msg("f8ffffffffffffffff"), "bad type id"},
      {"definition of a predefined id", msg("0302010204000"
                                            "10c0000"),
       "predefined"},
      {"duplicate definition", quoteDefs + quoteDefs.substr(14) + unhex("04ff840000"), "duplicate"},
      {"list count past the input", quoteDefs + msg("ff8400f8000000ffffffffff"), "count exceeds input"},
      {"huge list count", quoteDefs + msg("ff8400f87fffffffffffffff"), "count exceeds input"},
      {"bad integer length byte", quoteDefs + msg("ff840080"), "truncated count"},
      {"string length past the message", quoteDefs + msg("ff840001017f41"), "truncated string"},
      {"field delta past the last field", quoteDefs + msg("ff8400010300"), "bad field number"},
      {"huge field delta", quoteDefs + msg("ff840001f8ffffffffffffffff00"), "bad field number"},
      {"non-zero singleton delta", quoteDefs + msg("ff840100"), "non-zero field delta"},
      {"list count the elements do not fill", quoteDefs + msg("ff8400030101"
                                                              "41"),
       "list length exceeds input"},
      {"struct field of an undefined type",
       msg("ff81030101055175"
           "6f746501ff8200010101014101ff90000000") +
           msg("ff8200"),
       "undefined type"},
      {"definition with no kind", msg("ff8100"), "exactly one kind"},
      {"definition with two kinds", msg("ff81020102ff8200010c000201"
                                        "02ff8200010c010c0000"),
       "exactly one kind"},
  };
  for (const auto& c : cases) {
    std::vector<Quote> q;
    auto err = vorn::gob::Decode(c.input, q);
    ASSERT_TRUE(err.failed()) << c.what;
    EXPECT_NE(err.message().find(c.want), std::string::npos) << c.what << ": " << err.message();
    // The same input must also fail for a struct target. The message is not compared, because the
    // type check may refuse a list for a record before the damaged byte is reached.
    Request r;
    EXPECT_TRUE(vorn::gob::Decode(c.input, r).failed()) << c.what;
  }
}

struct Small {
  int8_t I = 0;
  uint16_t U = 0;
  static constexpr const char* vornName = "S";
  static constexpr auto vornFields() { return std::make_tuple(F("I", &Small::I), F("U", &Small::U)); }
};
// Shares its name and field names with Small, and the wire does not record integer widths, so the
// types match and only the range check on each number can refuse a value.
struct Wide {
  int64_t I = 0;
  uint64_t U = 0;
  static constexpr const char* vornName = "S";
  static constexpr auto vornFields() { return std::make_tuple(F("I", &Wide::I), F("U", &Wide::U)); }
};

TEST(GobDecoder, IntegersOutOfTheTargetRangeFail) {
  Small s;
  // Both numbers are the last that fit, -128 for int8_t and 65535 for uint16_t. The two calls
  // below go one past a limit, 128 and 65536, each with the other field at zero so that just one
  // number is at fault.
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(Wide{-128, 65535}), s).ok());
  EXPECT_EQ(s.I, -128);
  EXPECT_EQ(s.U, 65535);
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(Wide{128, 0}), s).failed());
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(Wide{0, 65536}), s).failed());
}

struct Holder {
  std::string Name;
  SNode Tree;
  static constexpr const char* vornName = "Holder";
  static constexpr auto vornFields() { return std::make_tuple(F("Name", &Holder::Name), F("Tree", &Holder::Tree)); }
};
// Carries the wire name of Holder but lacks Tree, which sends the whole tree through the skipping
// path.
struct NameOnly {
  std::string Name;
  static constexpr const char* vornName = "Holder";
  static constexpr auto vornFields() { return std::make_tuple(F("Name", &NameOnly::Name)); }
};

// Builds from the leaf outwards: `chain(2)` is a div holding a div holding the leaf, and
// `chain(0)` is the leaf alone. Each node is moved into its parent, since copying would duplicate
// the whole subtree at each step.
SNode chain(int depth) {
  SNode n{.Tag = "leaf"};
  for (int i = 0; i < depth; i++) {
    SNode parent{.Tag = "div"};
    parent.Kids.push_back(std::move(n));
    n = std::move(parent);
  }
  return n;
}

TEST(GobDecoder, NestingIsBounded) {
  SNode got;
  // Places the bound between the two depths without fixing its value: 90 must decode and 5000 must
  // fail. Raising or lowering the limit within that span leaves the test passing.
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(chain(90)), got).ok());
  EXPECT_EQ(got, chain(90));
  auto err = vorn::gob::Decode(vorn::gob::Encode(chain(5000)), got);
  ASSERT_TRUE(err.failed());
  EXPECT_NE(err.message().find("nested too deeply"), std::string::npos);
  // The same bound holds when the deep value is being skipped rather than decoded.
  NameOnly n;
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(Holder{"h", chain(5000)}), n).failed());
  EXPECT_TRUE(vorn::gob::Decode(vorn::gob::Encode(Holder{"h", chain(50)}), n).ok());
  EXPECT_EQ(n.Name, "h");
}

// Takes the name Quote and declares Text as an integer, so the field is found by name and then
// refused by type.
struct IntText {
  int64_t Text = 0;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() { return std::make_tuple(F("Text", &IntText::Text)); }
};

// A record without fields, and one that shares no field name with Quote.
struct NoFields {
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() { return std::make_tuple(); }
};
struct Unrelated {
  int64_t Count = 0;
  static constexpr const char* vornName = "Unrelated";
  static constexpr auto vornFields() { return std::make_tuple(F("Count", &Unrelated::Count)); }
};

// SNode with Attrs as a list: the mismatch sits two records down in a recursive type.
struct ListAttrsNode {
  std::vector<std::string> Attrs;
  std::vector<ListAttrsNode> Kids;
  static constexpr const char* vornName = "SNode";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Attrs", &ListAttrsNode::Attrs), F("Kids", &ListAttrsNode::Kids));
  }
};

// Leads the type check from Holder through Tree to SNode, where Attrs is a map on the wire and a
// list here.
struct ListAttrsHolder {
  std::string Name;
  ListAttrsNode Tree;
  static constexpr const char* vornName = "Holder";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Name", &ListAttrsHolder::Name), F("Tree", &ListAttrsHolder::Tree));
  }
};

// Types are checked when the value's type arrives, before any of it is read, as the reference
// decoder does: so a field of the wrong type fails even when this value leaves it out.
TEST(GobDecoder, WrongWireTypesFailWhetherOrNotTheFieldIsSent) {
  // Wraps a target of some type in a callable with one signature, so that the table can hold them
  // side by side. The inner lambda owns a copy of the target and must be `mutable` because Decode
  // writes to it.
  auto into = [](auto target) {
    return [target](const std::string& in) mutable { return vorn::gob::Decode(in, target); };
  };
  struct Case {
    const char* what;
    std::string stream;
    std::function<vorn::Error(const std::string&)> decode;
    const char* want;  // part of the error message; nullptr for success
  };
  // The first three rows send Text, leave it out as empty, and send no field; the error has to be
  // the same kind in each. A received struct without fields is the exception to the rule that some
  // name must match: it decodes into Quote without an error.
  const Case cases[] = {
      {"string field into an int, sent", vorn::gob::Encode(Quote{"a", "b"}), into(IntText{}),
       "wrong type (int64) for received field Quote.Text"},
      {"string field into an int, not sent", vorn::gob::Encode(Quote{"a", ""}), into(IntText{}), "wrong type (int64)"},
      {"nothing sent at all", vorn::gob::Encode(Quote{}), into(IntText{}), "wrong type (int64)"},
      {"struct where a list is expected", vorn::gob::Encode(Quote{"a", "b"}), into(std::vector<Quote>{}),
       "decoding into local type []Quote"},
      {"list where a struct is expected", vorn::gob::Encode(twoQuotes), into(Quote{}), "want struct type Quote"},
      {"string into an int", vorn::gob::Encode(std::string("x")), into(int64_t{}), "decoding into local type int64"},
      {"signed into unsigned", vorn::gob::Encode(int64_t(1)), into(uint64_t{}), "decoding into local type uint64"},
      {"bytes into a string", vorn::gob::Encode(B("x")), into(std::string{}), "decoding into local type string"},
      {"another record", vorn::gob::Encode(Unrelated{3}), into(Quote{}), "no fields matched compiling decoder for Quote"},
      {"another record, nothing sent", vorn::gob::Encode(Unrelated{}), into(Request{}), "no fields matched"},
      {"a record without fields", vorn::gob::Encode(NoFields{}), into(Quote{}), nullptr},
      {"deep in a recursive record, not sent", vorn::gob::Encode(Holder{"h", chain(3)}), into(ListAttrsHolder{}),
       "wrong type ([]string) for received field SNode.Attrs"},
      {"the same shapes", vorn::gob::Encode(Holder{"h", chain(3)}), into(Holder{}), nullptr},
  };
  for (const auto& c : cases) {
    auto err = c.decode(c.stream);
    if (c.want == nullptr) {
      EXPECT_TRUE(err.ok()) << c.what << ": " << err.message();
      continue;
    }
    ASSERT_TRUE(err.failed()) << c.what;
    EXPECT_NE(err.message().find(c.want), std::string::npos) << c.what << ": " << err.message();
  }
}

// The stream's messages, and a stream of given messages.
std::vector<std::string> messages(std::string_view stream) {
  std::vector<std::string> out;
  vorn::gob::internal::Reader r(stream);
  uint64_t n;
  std::string_view rest = stream;
  while (!r.empty() && r.readUint(n)) {
    // What the reader has consumed is the length prefix itself. For the bytes 03 04 00 03 there
    // are 4 in all and 3 remaining, so the body starts at 1 and runs for 3.
    size_t head = rest.size() - r.remaining();
    out.emplace_back(rest.substr(head, n));
    rest = rest.substr(head + n);
    // The reader has only passed the prefix, so it is set up again on the text after the body;
    // otherwise the next read would take body bytes for a length.
    r = vorn::gob::internal::Reader(rest);
  }
  return out;
}

// The inverse of `messages`. Lengths are counted from the bodies as they now are, so a trimmed or
// extended body still forms a properly framed message.
std::string stream(const std::vector<std::string>& bodies) {
  std::string out;
  for (const auto& b : bodies) {
    vorn::gob::internal::putUint(out, b.size());
    out += b;
  }
  return out;
}

// What the reference decoder accepts although its encoder never writes it: a struct whose
// message ends before its 00 terminator is complete, and bytes after the value in its
// message are dropped. A count that the bytes left cannot fill still fails (tested above).
TEST(GobDecoder, AcceptsWhatTheReferenceDecoderAccepts) {
  // Removes zero bytes from the end without knowing what they mean. That suits these bodies
  // because their last field ends in a non-zero byte; a value ending in a real zero would lose
  // data.
  auto trimZeros = [](std::string body) {
    while (!body.empty() && body.back() == '\0') body.pop_back();
    return body;
  };
  const Response nested{.State = {B("1")}, .Tree = SNode{.Tag = "div", .Kids = {SNode{.Text = "hi"}}}};
  std::vector<std::string> r = messages(vorn::gob::Encode(nested));
  r.back() = trimZeros(r.back());  // the kid's, the root's and the response's terminators
  {
    Response got;
    auto err = vorn::gob::Decode(stream(r), got);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(got, nested);
  }
  std::vector<std::string> q = messages(vorn::gob::Encode(Quote{"a", "b"}));
  q.front() = trimZeros(q.front());  // a definition's terminators too
  q.back() = trimZeros(q.back());
  {
    Quote got;
    auto err = vorn::gob::Decode(stream(q), got);
    ASSERT_TRUE(err.ok()) << err.message();
    EXPECT_EQ(got, (Quote{"a", "b"}));
  }
  // Junk after the first value; the stream's next value is still read.
  vorn::gob::Encoder enc;
  enc.Encode(twoQuotes);
  enc.Encode(std::vector<Quote>{{"c", "d"}});
  std::vector<std::string> two = messages(enc.bytes());
  // Two definitions, for the list and for Quote, and then the two values, since the second list
  // needs no new description. Index 2 is therefore the first value.
  ASSERT_EQ(two.size(), 4u);
  // The extra bytes become part of the first value's message. Unless the decoder drops them up to
  // the message's end, the second Decode would start reading in the middle of them.
  two[2] += "\xff\x01junk";
  const std::string in = stream(two);
  vorn::gob::Decoder dec(in);
  std::vector<Quote> first, second;
  ASSERT_TRUE(dec.Decode(first).ok());
  ASSERT_TRUE(dec.Decode(second).ok());
  EXPECT_EQ(first, twoQuotes);
  EXPECT_EQ(second, (std::vector<Quote>{{"c", "d"}}));
}

}  // namespace
