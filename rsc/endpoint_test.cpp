#include "rsc/endpoint.hpp"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "platform/gob/gob.hpp"
#include "platform/record/record.hpp"
#include "rsc/posted_request.hpp"
#include "rsc/testing/test_components.hpp"
#include "rsc/wire.hpp"
#include "vdom/signal.hpp"

namespace {

using vorn::rsc::Answer;
using vorn::rsc::Bytes;
using vorn::rsc::Request;
using vorn::rsc::Response;
using vorn::rsc::SNode;

std::vector<Bytes> bytes(std::vector<std::string> entries) {
  std::vector<Bytes> out;
  for (auto& e : entries) out.emplace_back(e.begin(), e.end());
  return out;
}

std::vector<std::string> strings(const std::vector<Bytes>& entries) {
  std::vector<std::string> out;
  for (auto& e : entries) out.emplace_back(e.begin(), e.end());
  return out;
}

class Endpoint : public ::testing::Test {
 protected:
  // Runs before each test, so no test depends on another having registered the components.
  void SetUp() override { vorn::rsc::testing::registerAll(); }

  // Posts `req` and decodes the 200 answer.
  Response post(const Request& req) {
    Answer a = vorn::rsc::answer(vorn::gob::Encode(req));
    // These are EXPECTs because gtest's fatal assertions need a void function. After a failure the
    // helper still returns, and callers that read `r.Tree` rely on the checks having passed.
    EXPECT_EQ(a.kind, Answer::Kind::Ok) << req.Name;
    Response r;
    auto err = vorn::gob::Decode(a.body, r);
    EXPECT_TRUE(err.ok()) << err.message();
    EXPECT_TRUE(r.Tree.has_value());
    return r;
  }
};

// A Request whose NodeID is text; the value names a registered component and sends no NodeID.
struct StringNodeIDRequest {
  std::string Name;
  std::string NodeID;
  // Encodes under the same record name as the real Request, so that the type of NodeID, and not
  // the name, is what sets this body apart.
  static constexpr const char* vornName = "Request";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("Name", &StringNodeIDRequest::Name),
                           vorn::record::F("NodeID", &StringNodeIDRequest::NodeID));
  }
};

// The counter's strong text and its two buttons.
std::string shownCount(const Response& r) { return r.Tree->Kids.at(0).Kids.at(1).Kids.at(0).Text; }

TEST_F(Endpoint, FirstRequestAnswersInitialTreeAndState) {
  Response r = post({.Name = "Counter"});
  // One entry per signal, in the order the component made them: the count, then the history list,
  // each as JSON text.
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{"0", "[]"}));
  const SNode& row = r.Tree->Kids.at(0);
  // Numbers count only nodes with handlers, so the row's third and fourth children become 1 and 2
  // although other nodes come before them.
  EXPECT_EQ(row.Kids.at(2), (SNode{.ID = 1, .Tag = "button", .Events = {"click"}, .Kids = {SNode{.Text = "−"}}}));
  EXPECT_EQ(row.Kids.at(3), (SNode{.ID = 2, .Tag = "button", .Events = {"click"}, .Kids = {SNode{.Text = "+"}}}));
  // Every other node is unnumbered.
  EXPECT_EQ(r.Tree->ID, 0);
  EXPECT_EQ(row.ID, 0);
  // A node with raw markup carries it in `HTML` and sends no Kids.
  EXPECT_EQ(r.Tree->Kids.at(1), (SNode{.Tag = "div", .HTML = "<span>none</span>"}));
  EXPECT_EQ(shownCount(r), "0");
}

TEST_F(Endpoint, EventsRunTheNamedHandlerOnceAndAnswerTheTreeAfterIt) {
  Response r = post({.Name = "Counter"});
  r = post({.Kind = "event", .Name = "Counter", .State = r.State, .NodeID = 2, .Event = "click"});
  // The handler ran once, between the two renders: the count went from 0 to 1 and the history
  // gained one entry whose V is the new count. The minus click below appends a second entry, with
  // V back at 0.
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{"1", R"([{"T":0,"V":1}])"}));
  EXPECT_EQ(shownCount(r), "1");
  EXPECT_EQ(r.Tree->Kids.at(1).HTML, "<svg></svg>");
  r = post({.Kind = "event", .Name = "Counter", .State = r.State, .NodeID = 1, .Event = "click"});
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{"0", R"([{"T":0,"V":1},{"T":1,"V":0}])"}));

  // Nothing runs for a missing node, a missing event name or a Kind that is not exactly "event".
  const auto before = r.State;
  // Numbers start at 1 and this tree has two handler nodes, so 0, 3 and -1 all miss. Each case
  // still answers Ok with a rendered tree, since a miss only skips the handler call.
  const Request misses[] = {
      {.Kind = "Event", .Name = "Counter", .State = before, .NodeID = 2, .Event = "click"},
      {.Kind = "event", .Name = "Counter", .State = before, .NodeID = 0, .Event = "click"},
      {.Kind = "event", .Name = "Counter", .State = before, .NodeID = 3, .Event = "click"},
      {.Kind = "event", .Name = "Counter", .State = before, .NodeID = -1, .Event = "click"},
      {.Kind = "event", .Name = "Counter", .State = before, .NodeID = 2, .Event = "dblclick"},
      {.Kind = "event", .Name = "Counter", .State = before, .NodeID = 2, .Event = ""},
      {.Kind = "", .Name = "Counter", .State = before, .NodeID = 2, .Event = "click"},
  };
  for (const auto& req : misses) {
    Response m = post(req);
    EXPECT_EQ(m.State, before) << req.Kind << " " << req.NodeID << " " << req.Event;
  }
}

TEST_F(Endpoint, PostedStateRestoresByPositionAndBadEntriesKeepInitialValues) {
  struct Case {
    std::vector<std::string> posted, want;
  };
  // The answer has exactly one entry per signal, however many were posted: four entries still give
  // two. Entries pair with signals by position, so after "garbage" the count stays 0 while the
  // second entry still reaches the history. A rejected entry leaves its signal at the initial
  // value.
  const Case cases[] = {
      {{}, {"0", "[]"}},
      {{"5"}, {"5", "[]"}},                                              // too few entries
      {{"5", "[]", "7", "8"}, {"5", "[]"}},                              // too many
      {{"garbage", R"([{"T":4,"V":2}])"}, {"0", R"([{"T":4,"V":2}])"}},  // a bad entry still advances
      {{"", ""}, {"0", "[]"}},
      {{"\"text\"", "{}"}, {"0", "[]"}},  // wrong shapes
      {{"-3", "null"}, {"-3", "[]"}},
  };
  for (const auto& c : cases) {
    Response r = post({.Name = "Counter", .State = bytes(c.posted)});
    EXPECT_EQ(strings(r.State), c.want) << ::testing::PrintToString(c.posted);
  }
}

TEST_F(Endpoint, EventValuesReachHandlersAndPropertiesDoNotTravel) {
  Response r = post({.Name = "Echo"});
  const SNode& input = r.Tree->Kids.at(0);
  // Event names come out in ascending byte order, so "change" precedes "input" whatever order the
  // component attached them in.
  EXPECT_EQ(input, (SNode{.ID = 1, .Tag = "input", .Attrs = {{"name", "q"}}, .Events = {"change", "input"}}));
  r = post({.Kind = "event", .Name = "Echo", .State = r.State, .NodeID = 1, .Event = "input", .Value = "a<b"});
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{R"("a\u003cb")"}));
  EXPECT_EQ(r.Tree->Kids.at(1).Text, "a<b");
  r = post({.Kind = "event", .Name = "Echo", .State = r.State, .NodeID = 1, .Event = "change", .Value = "z"});
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{R"("changed:z")"}));

  // A component that renders nothing still answers a tree: one empty node.
  r = post({.Name = "Nothing"});
  EXPECT_EQ(*r.Tree, SNode{});
  EXPECT_TRUE(r.State.empty());
}

TEST_F(Endpoint, MalformedBodiesAndUnknownNamesAreRefused) {
  const std::string good = vorn::gob::Encode(Request{.Name = "Counter"});
  const std::string wrongNodeID = vorn::gob::Encode(StringNodeIDRequest{.Name = "Counter"});
  struct Case {
    const char* what;
    std::string body;
    Answer::Kind want;
  };
  const Case cases[] = {
      {"empty body", "", Answer::Kind::BadRequest},
      {"text", "Name=Counter", Answer::Kind::BadRequest},
      {"truncated", good.substr(0, good.size() - 3), Answer::Kind::BadRequest},
      // A stream of another record is not a Request, even though every Request field could
      // stay zero.
      {"another record", vorn::gob::Encode(SNode{.Tag = "div"}), Answer::Kind::BadRequest},
      {"Request with a wrongly typed field left out", wrongNodeID, Answer::Kind::BadRequest},
      {"a list", vorn::gob::Encode(std::vector<std::string>{"Counter"}), Answer::Kind::BadRequest},
      {"unknown name", vorn::gob::Encode(Request{.Name = "Nope"}), Answer::Kind::NotFound},
      {"name differs in case", vorn::gob::Encode(Request{.Name = "counter"}), Answer::Kind::NotFound},
  };
  for (const auto& c : cases) {
    // Calls `answer` directly, because `post` expects an Ok answer with a body to decode. Refusals
    // carry only their kind; the HTTP handler chooses the reply text.
    Answer a = vorn::rsc::answer(c.body);
    EXPECT_EQ(a.kind, c.want) << c.what;
    EXPECT_TRUE(a.body.empty()) << c.what;
  }
}

// Each posted state entry is charged against the body limit for what it costs once decoded:
// a body of many small entries is refused as an oversized one, before any component runs.
TEST_F(Endpoint, StateEntriesAreChargedAgainstTheBodyLimit) {
  auto entries = [](size_t n, std::string name) {
    return vorn::gob::Encode(Request{.Name = std::move(name), .State = std::vector<Bytes>(n, Bytes{'1'})});
  };
  const std::string wrongType =
      vorn::gob::Encode(StringNodeIDRequest{.Name = "Counter", .NodeID = "1"});
  struct Case {
    const char* what;
    std::string body;
    Answer::Kind want;
  };
  const Case cases[] = {
      {"a few entries", entries(2, "Nope"), Answer::Kind::NotFound},
      {"as many as the body may cost", entries(15000, "Nope"), Answer::Kind::NotFound},
      {"more than the body may cost", entries(16000, "Nope"), Answer::Kind::TooLarge},
      {"more than any body may hold", entries(vorn::rsc::maxStateEntries + 1, "Nope"), Answer::Kind::TooLarge},
      {"500,000 of one byte", entries(500000, "Counter"), Answer::Kind::TooLarge},
      {"over the body limit", std::string(vorn::rsc::maxBodyBytes + 1, '\x01'), Answer::Kind::TooLarge},
      {"a field of the wrong type is still a bad request", wrongType, Answer::Kind::BadRequest},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(vorn::rsc::answer(c.body).kind, c.want) << c.what;
  }
  // Entries are restored byte for byte from the one buffer they are decoded into.
  Response r = post({.Name = "Counter", .State = bytes({"7", R"([{"T":0,"V":1}])"})});
  EXPECT_EQ(strings(r.State), (std::vector<std::string>{"7", R"([{"T":0,"V":1}])"}));
}

// The server decodes posted requests into a record of its own (its State in one buffer); it must
// name the same wire record with the same fields as the client's, or a field added to one would
// be dropped by the server without a word.
TEST(PostedRequest, NamesTheClientsRecordAndEveryOneOfItsFields) {
  auto names = [](auto record) {
    std::vector<std::string> out;
    vorn::record::forEachField<decltype(record)>([&](const auto& f) { out.push_back(f.name); });
    return out;
  };
  EXPECT_STREQ(vorn::rsc::postedRequest::vornName, Request::vornName);
  EXPECT_EQ(names(vorn::rsc::postedRequest{}), names(Request{}));
}

TEST_F(Endpoint, ThrowingComponentsFailCleanly) {
  // The second entry is the telltale. If the collection stayed open after a throw, the signal made
  // at the end of the loop body would take it and read 99 instead of 0.
  const Request cases[] = {
      {.Name = "ThrowsInConstruct", .State = bytes({"7", "99"})},
      {.Name = "ThrowsInRender", .State = bytes({"7", "99"})},
      {.Kind = "event", .Name = "ThrowsInHandler", .State = bytes({"7", "99"}), .NodeID = 1, .Event = "click"},
  };
  for (const auto& req : cases) {
    Answer a = vorn::rsc::answer(vorn::gob::Encode(req));
    EXPECT_EQ(a.kind, Answer::Kind::Failed) << req.Name;
    // The lock is free again...
    std::unique_lock<std::mutex> lock(vorn::rsc::renderMu, std::try_to_lock);
    EXPECT_TRUE(lock.owns_lock()) << req.Name;
    lock.unlock();
    // ...and no collection is left open on this thread: a new signal is not restored from
    // the failed request's second entry.
    auto s = vorn::vdom::NewSignal<int64_t>(0);
    EXPECT_EQ(s->Get(), 0) << req.Name;
  }
  // The endpoint keeps working afterwards.
  EXPECT_EQ(strings(post({.Name = "Counter", .State = bytes({"3"})}).State), (std::vector<std::string>{"3", "[]"}));
}

}  // namespace
