// gob against the reference implementation (Go's encoding/gob, run as the gob_peer program).
//
// Both directions are checked the same way: the side that encodes also states its values as
// JSON, and what the other side decodes from the gob stream must equal those values. Our
// decoder reads the peer's streams, including records with fields of types we never declare;
// the peer's decoder reads ours, including types that a value does not send.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/json/json.hpp"
#include "platform/process/process.hpp"
#include "rsc/wire.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::string_literals;
using vorn::record::F;
using vorn::rsc::Bytes;
using vorn::rsc::Request;
using vorn::rsc::Response;
using vorn::rsc::SNode;

struct Quote {
  std::string Author, Text;
  static constexpr const char* vornName = "Quote";
  static constexpr auto vornFields() { return std::make_tuple(F("Author", &Quote::Author), F("Text", &Quote::Text)); }
  bool operator==(const Quote&) const = default;
};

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

std::string readFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void writeFile(const fs::path& p, const std::string& data) {
  std::ofstream out(p, std::ios::binary);
  out << data;
}

class GobInterop : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "vorn-gob-interop-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir = tmpl;
  }
  void TearDown() override { fs::remove_all(dir); }

  vorn::process::RunResult peer(std::vector<std::string> args) {
    return vorn::process::CombinedOutput({VORN_GOB_PEER, std::move(args)});
  }

  fs::path dir;
};

// Every value of the peer's `name`.gob, decoded by us, equals the values of `name`.json.
template <class T>
std::vector<T> expectDecodesLikeJSON(const fs::path& dir, const std::string& name) {
  std::string stream = readFile(dir / (name + ".gob"));
  vorn::gob::Decoder dec(stream);
  std::vector<T> fromGob;
  while (!dec.done()) {
    T v{};
    auto err = dec.Decode(v);
    if (err) {
      ADD_FAILURE() << name << " value " << fromGob.size() << ": " << err.message();
      return fromGob;
    }
    fromGob.push_back(std::move(v));
  }
  std::vector<T> fromJSON;
  auto err = vorn::json::Decode(readFile(dir / (name + ".json")), fromJSON);
  EXPECT_FALSE(err) << name << ": " << err.message();
  EXPECT_EQ(fromGob.size(), fromJSON.size()) << name;
  EXPECT_TRUE(fromGob == fromJSON) << name;
  return fromGob;
}

TEST_F(GobInterop, WeDecodeTheReferenceEncoder) {
  auto w = peer({"write", dir.string()});
  ASSERT_FALSE(w.error) << w.error.message() << "\n" << w.output;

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
  writeFile(file, enc.bytes());
  auto r = vorn::process::CombinedOutput({VORN_GOB_PEER, {"read", kind, file.string()}});
  ASSERT_FALSE(r.error) << name << ": " << r.error.message() << "\n" << r.output;
  std::vector<T> back;
  auto err = vorn::json::Decode(r.output, back);
  ASSERT_FALSE(err) << name << ": " << err.message() << "\n" << r.output;
  EXPECT_TRUE(back == values) << name << "\n" << r.output;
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
                           {{.Kind = "event", .Name = "ServerCounter", .State = {B("1"), B("[]"), B("")}, .NodeID = 2,
                             .Event = "click", .Value = "x"}});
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

}  // namespace
