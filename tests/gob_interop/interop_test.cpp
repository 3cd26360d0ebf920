// gob against the reference implementation (Go's encoding/gob, run as the gob_peer program).
//
// Both directions are checked the same way: the side that encodes also states its values as
// JSON, and what the other side decodes from the gob stream must equal those values. Our
// decoder reads the peer's streams, including records with fields of types we never declare;
// the peer's decoder reads ours, including types that a value does not send.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/json/json.hpp"
#include "platform/path/testing/files.hpp"
#include "platform/path/testing/temp_dir.hpp"
#include "platform/process/process.hpp"
#include "platform/record/testing/records.hpp"
#include "rsc/wire.hpp"

namespace {

namespace fs = std::filesystem;
using vorn::path::testing::ReadFile;
using vorn::path::testing::WriteFile;
using namespace std::string_literals;
using vorn::record::F;
using vorn::rsc::Bytes;
using vorn::rsc::Request;
using vorn::rsc::Response;
using vorn::rsc::SNode;

using ::vorn::record::testing::Quote;

// The fields of the peer's Everything that this side knows, in a different order than the
// peer declares them (fields match by name).
struct Everything {
  std::string Tail;
  bool B = false;
  int64_t I = 0;
  uint64_t U = 0;
  double F = 0;
  std::string S;
  Bytes By;
  std::vector<Bytes> Blobs;
  std::vector<std::string> List;
  std::map<std::string, std::string> Attrs;
  std::optional<Quote> Ptr;
  std::vector<Quote> Quotes;
  std::optional<SNode> Tree;
  int8_t Small = 0;
  static constexpr const char* vornName = "Everything";
  static constexpr auto vornFields() {
    // The member F hides the field-description helper of the same name.
    constexpr auto R = [](auto... a) { return vorn::record::F(a...); };
    return std::make_tuple(R("Tail", &Everything::Tail), R("B", &Everything::B), R("I", &Everything::I),
                           R("U", &Everything::U), R("F", &Everything::F), R("S", &Everything::S),
                           R("By", &Everything::By), R("Blobs", &Everything::Blobs), R("List", &Everything::List),
                           R("Attrs", &Everything::Attrs), R("Ptr", &Everything::Ptr), R("Quotes", &Everything::Quotes),
                           R("Tree", &Everything::Tree), R("Small", &Everything::Small));
  }
  bool operator==(const Everything&) const = default;
};

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

class GobInterop : public ::testing::Test {
 protected:
  vorn::process::RunResult peer(std::vector<std::string> args) {
    return vorn::process::CombinedOutput({VORN_GOB_PEER, std::move(args)});
  }

  vorn::path::testing::TempDir tmp{"vorn-gob-interop"};
  fs::path dir = tmp.path;
};

// Every value of the peer's `name`.gob, decoded by us, equals the values of `name`.json.
template <class T>
std::vector<T> expectDecodesLikeJSON(const fs::path& dir, const std::string& name) {
  std::string stream = ReadFile(dir / (name + ".gob"));
  vorn::gob::Decoder dec(stream);
  std::vector<T> fromGob;
  while (!dec.done()) {
    T v{};
    auto err = dec.Decode(v);
    if (err.failed()) {
      ADD_FAILURE() << name << " value " << fromGob.size() << ": " << err.message();
      return fromGob;
    }
    fromGob.push_back(std::move(v));
  }
  std::vector<T> fromJSON;
  auto err = vorn::json::Decode(ReadFile(dir / (name + ".json")), fromJSON);
  EXPECT_TRUE(err.ok()) << name << ": " << err.message();
  EXPECT_EQ(fromGob.size(), fromJSON.size()) << name;
  EXPECT_TRUE(fromGob == fromJSON) << name;
  return fromGob;
}

TEST_F(GobInterop, WeDecodeTheReferenceEncoder) {
  auto w = peer({"write", dir.string()});
  ASSERT_TRUE(w.error.ok()) << w.error.message() << "\n"
                            << w.output;

  expectDecodesLikeJSON<Request>(dir, "request-event");
  expectDecodesLikeJSON<Request>(dir, "request-first");
  expectDecodesLikeJSON<Response>(dir, "response");
  auto deep = expectDecodesLikeJSON<Response>(dir, "response-deep");
  auto quotes = expectDecodesLikeJSON<std::vector<Quote>>(dir, "quotes");
  auto empty = expectDecodesLikeJSON<std::vector<Quote>>(dir, "quotes-empty");
  auto ints = expectDecodesLikeJSON<int64_t>(dir, "ints");
  auto all = expectDecodesLikeJSON<Everything>(dir, "everything");

  // A few facts stated here too, so that a JSON decoder fault cannot hide a gob one.
  ASSERT_EQ(quotes.size(), 1u);
  ASSERT_EQ(quotes[0].size(), 4u);
  EXPECT_EQ(quotes[0][3], (Quote{"Tamsin Greeve", "The best way to predict the future is to invent it."}));
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_TRUE(empty[0].empty());
  EXPECT_EQ(ints, (std::vector<int64_t>{-2, 0, INT64_MIN, INT64_MAX}));
  ASSERT_EQ(deep.size(), 1u);
  int depth = 0;
  for (const SNode* n = &*deep[0].Tree; !n->Kids.empty(); n = &n->Kids[0]) depth++;
  EXPECT_EQ(depth, 60);
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].Tail, "after everything unknown");  // every unknown field before it was skipped
  EXPECT_EQ(all[0].By, (Bytes{0, 1, 254, 255}));
  EXPECT_EQ(all[0].U, UINT64_MAX);
  EXPECT_EQ(all[0].Small, -128);
  EXPECT_EQ(all[1].I, int64_t(1) << 40);
  EXPECT_EQ(all[2], Everything{});
}

// The peer decodes our stream of `values` as `kind`; its JSON of them must give them back.
template <class T>
void expectPeerReads(GobInterop& t, const fs::path& dir, const std::string& kind, const std::string& name,
                     const std::vector<T>& values) {
  vorn::gob::Encoder enc;
  for (const auto& v : values) enc.Encode(v);
  fs::path file = dir / (name + ".gob");
  WriteFile(file, enc.bytes());
  auto r = vorn::process::CombinedOutput({VORN_GOB_PEER, {"read", kind, file.string()}});
  ASSERT_TRUE(r.error.ok()) << name << ": " << r.error.message() << "\n"
                            << r.output;
  std::vector<T> back;
  auto err = vorn::json::Decode(r.output, back);
  ASSERT_TRUE(err.ok()) << name << ": " << err.message() << "\n"
                        << r.output;
  EXPECT_TRUE(back == values) << name << "\n"
                              << r.output;
}

SNode chain(int depth) {
  SNode n{.Tag = "leaf", .Text = "bottom"};
  for (int i = 0; i < depth; i++) {
    SNode parent{.ID = i, .Tag = "div"};
    parent.Kids.push_back(std::move(n));
    n = std::move(parent);
  }
  return n;
}

TEST_F(GobInterop, TheReferenceDecoderReadsOurEncoder) {
  SNode tree{.Tag = "div",
             .Attrs = {{"class", "card"}},
             .Kids = {SNode{.ID = 1, .Tag = "button", .Events = {"click"}, .Kids = {SNode{.Text = "−"}}},
                      SNode{.Tag = "div", .HTML = "<svg></svg>"},
                      SNode{.ID = 2, .Tag = "input", .Attrs = {{"name", "q"}}, .Events = {"change", "input"}}}};
  expectPeerReads<Request>(*this, dir, "Request", "request-event",
                           {{.Kind = "event", .Name = "ServerCounter", .State = {B("1"), B("[]"), B("")}, .NodeID = 2, .Event = "click", .Value = "x"}});
  // Only the name is sent, yet the stream must describe the list-of-bytes type of State.
  expectPeerReads<Request>(*this, dir, "Request", "request-first", {{.Name = "ServerCounter"}});
  expectPeerReads<Response>(*this, dir, "Response", "response",
                            {{.State = {B("0"), B(R"([{"T":1734660000000,"V":-1}])")}, .Tree = tree}, {.Tree = SNode{}}});
  expectPeerReads<Response>(*this, dir, "Response", "response-deep", {{.Tree = chain(60)}});
  expectPeerReads<std::vector<Quote>>(*this, dir, "Quotes", "quotes",
                                      {{{"Ilse Marrow", "A little copying is better than a little dependency."},
                                        {"Oskar Brandvik", "When in doubt, use brute force."}},
                                       {}});
  expectPeerReads<int64_t>(*this, dir, "Int", "ints", {-2, 0, INT64_MIN, INT64_MAX});
  expectPeerReads<Everything>(*this, dir, "Everything", "everything",
                              {{.Tail = "t",
                                .B = true,
                                .I = INT64_MIN,
                                .U = UINT64_MAX,
                                .F = -2.5e-300,
                                .S = "é\0<>&"s,
                                .By = {0, 255},
                                .Blobs = {B("x"), B(""), B("yz")},
                                .List = {"", "a"},
                                .Attrs = {{"", "e"}, {"k", ""}},
                                .Ptr = Quote{"p", ""},
                                .Quotes = {Quote{}, Quote{"a", "b"}},
                                .Tree = tree,
                                .Small = 127},
                               {.I = int64_t(1) << 40},
                               {}});
}

// Records shaped to clash with the peer's: the same names, other field types or fields.
struct StringNodeIDRequest {
  std::string Name;
  std::string NodeID;
  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Name", &StringNodeIDRequest::Name), F("NodeID", &StringNodeIDRequest::NodeID));
  }
};
struct UnsignedNodeIDRequest {
  std::string Name;
  uint64_t NodeID = 0;
  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Name", &UnsignedNodeIDRequest::Name), F("NodeID", &UnsignedNodeIDRequest::NodeID));
  }
};
struct ExtraFieldRequest {
  std::map<std::string, int64_t> Extra;
  std::string Name;
  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Extra", &ExtraFieldRequest::Extra), F("Name", &ExtraFieldRequest::Name));
  }
};
struct Unrelated {
  int64_t Count = 0;
  static constexpr const char* vornName = "Unrelated";
  static constexpr auto vornFields() { return std::make_tuple(F("Count", &Unrelated::Count)); }
};
struct NoFields {
  static constexpr const char* vornName = "NoFields";
  static constexpr auto vornFields() { return std::make_tuple(); }
};
struct IntTextQuote {
  std::string Author;
  int64_t Text = 0;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Author", &IntTextQuote::Author), F("Text", &IntTextQuote::Text));
  }
};
struct ListAttrsNode {
  std::string Tag;
  std::vector<std::string> Attrs;
  std::vector<ListAttrsNode> Kids;
  static constexpr const char* vornName = "SNode";
  static constexpr auto vornFields() {
    return std::make_tuple(F("Tag", &ListAttrsNode::Tag), F("Attrs", &ListAttrsNode::Attrs),
                           F("Kids", &ListAttrsNode::Kids));
  }
};
struct ListAttrsResponse {
  std::optional<ListAttrsNode> Tree;
  static constexpr const char* vornName = "Response";
  static constexpr auto vornFields() { return std::make_tuple(F("Tree", &ListAttrsResponse::Tree)); }
};

// A stream's messages, and a stream of given messages.
std::vector<std::string> messages(const std::string& in) {
  std::vector<std::string> out;
  std::string_view rest = in;
  while (!rest.empty()) {
    vorn::gob::internal::Reader r(rest);
    uint64_t n;
    if (!r.readUint(n)) break;
    size_t head = rest.size() - r.remaining();
    out.emplace_back(rest.substr(head, n));
    rest = rest.substr(std::min(rest.size(), head + n));
  }
  return out;
}
std::string joined(const std::vector<std::string>& bodies) {
  std::string out;
  for (const auto& b : bodies) {
    vorn::gob::internal::putUint(out, b.size());
    out += b;
  }
  return out;
}
std::string trimZeros(std::string body) {
  while (!body.empty() && body.back() == '\0') body.pop_back();
  return body;
}

// Streams no encoder writes, on the edge of what the reference decoder takes.
std::string withoutTerminators() {
  auto m = messages(vorn::gob::Encode(Response{.State = {B("1")}, .Tree = SNode{.Tag = "div", .Kids = {SNode{.Text = "hi"}}}}));
  m.back() = trimZeros(m.back());
  return joined(m);
}
std::string junkAfterValue() {
  auto m = messages(vorn::gob::Encode(Request{.Name = "ServerCounter"}));
  m.back() += "\xff\x01junk";
  return joined(m);
}
// One quote sent under a count of three, its terminator left to the end of the message.
std::string countNotFilled() {
  auto m = messages(vorn::gob::Encode(std::vector<Quote>{{"A", ""}}));
  std::string& v = m.back();  // id, 00, count 01, the quote
  vorn::gob::internal::Reader r(v);
  int64_t id;
  uint64_t zero;
  if (!r.readInt(id) || !r.readUint(zero)) return "";
  size_t countAt = v.size() - r.remaining();
  v[countAt] = 3;
  v = trimZeros(v);
  return joined(m);
}

// Whether a stream decodes must not depend on which decoder reads it: the peer and we accept
// and refuse the same streams, including fields of the wrong type that the value leaves out.
TEST_F(GobInterop, BothDecodersRefuseTheSameMismatches) {
  auto ours = [](auto target) {
    return [target](const std::string& in) mutable { return vorn::gob::Decode(in, target); };
  };
  struct Case {
    const char* what;
    std::string stream;
    const char* kind;                                       // what the peer decodes it as
    std::function<vorn::Error(const std::string&)> decode;  // what we decode it as
    bool ok;
  };
  const Case cases[] = {
      {"NodeID as text, not sent", vorn::gob::Encode(StringNodeIDRequest{.Name = "ServerCounter"}), "Request",
       ours(Request{}), false},
      {"NodeID unsigned, sent", vorn::gob::Encode(UnsignedNodeIDRequest{.Name = "S", .NodeID = 2}), "Request",
       ours(Request{}), false},
      {"a field the target lacks", vorn::gob::Encode(ExtraFieldRequest{.Extra = {{"a", 1}}, .Name = "S"}), "Request",
       ours(Request{}), true},
      {"another record", vorn::gob::Encode(Unrelated{.Count = 1}), "Request", ours(Request{}), false},
      {"a record without fields", vorn::gob::Encode(NoFields{}), "Request", ours(Request{}), true},
      {"a list for a record", vorn::gob::Encode(std::vector<std::string>{"ServerCounter"}), "Request",
       ours(Request{}), false},
      {"quote text as an integer, not sent", vorn::gob::Encode(std::vector<IntTextQuote>{{.Author = "a"}}), "Quotes",
       ours(std::vector<Quote>{}), false},
      {"attributes as a list, deep and not sent",
       vorn::gob::Encode(ListAttrsResponse{.Tree = ListAttrsNode{.Tag = "div", .Kids = {{.Tag = "p"}}}}), "Response",
       ours(Response{}), false},
      {"struct terminators missing at the end of the message", withoutTerminators(), "Response", ours(Response{}),
       true},
      {"junk after the value in its message", junkAfterValue(), "Request", ours(Request{}), true},
      {"a list count the elements do not fill", countNotFilled(), "Quotes", ours(std::vector<Quote>{}), false},
  };
  for (const auto& c : cases) {
    ASSERT_FALSE(c.stream.empty()) << c.what;
    fs::path file = dir / "case.gob";
    WriteFile(file, c.stream);
    auto r = peer({"read", c.kind, file.string()});
    EXPECT_EQ(r.error.ok(), c.ok) << c.what << ": reference decoder: " << r.output;
    auto err = c.decode(c.stream);
    EXPECT_EQ(err.ok(), c.ok) << c.what << ": " << err.message();
  }
}

}  // namespace
