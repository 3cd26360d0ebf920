// The caller of server components against the real endpoint: rsc::Handler on a loopback HTTP
// server, gob both ways. The transport queues each POST until the test lets it through, which
// is how the browser's asynchronous fetch behaves, so ordering can be checked too.
#include "rsc/client/remote.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>

#include "platform/http/router.hpp"
#include "platform/http/server.hpp"
#include "platform/http/testing/loopback_server.hpp"
#include "platform/http/testing/raw_client.hpp"
#include "rsc/registry.hpp"
#include "rsc/server.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "vdom/testing/tree.hpp"

namespace {

using namespace vorn::vdom;
namespace client = vorn::rsc::client;

// The server side: a count with "+" and a text field whose input is echoed.
vorn::rsc::RenderFunc clicker() {
  // The order of these calls fixes the order of the state entries: `count` is entry 0 and `text`
  // entry 1. Swapping them would restore posted state into the wrong signals.
  auto count = NewSignal<int64_t>(0);
  auto text = NewSignal<std::string>("");
  return [count, text] {
    return Div(Span(Attr("id", "count"), Text(std::to_string(count->Get()))),
               El("button", On("click", [count] { count->Set(count->Get() + 1); }), Text("+")),
               El("input", OnEvent("input", [text](Event& e) { text->Set(e.Value()); })),
               P(Attr("id", "echo"), Text(text->Get())), Div(Raw("<b>raw</b>")));
  };
}

struct server {
  std::unique_ptr<vorn::http::Server> http;
  server() {
    // Registration comes before the server starts, because requests read the registry without a
    // lock. Each test registers again, which just replaces the entry.
    vorn::rsc::Register("Clicker", clicker);
    auto router = std::make_shared<vorn::http::Router>();
    router->handle("POST /rsc", vorn::rsc::Handler);
    http = vorn::http::testing::StartOnLoopback(router);
  }
};

struct queuedTransport {
  struct post {
    std::string url, body;
    client::PostDone done;
  };
  std::deque<post> waiting;
  int port;

  explicit queuedTransport(int p) : port(p) {
    // The lambda keeps `this`, so the object must stay at one address for as long as it is
    // installed.
    client::transport() = [this](const std::string& url, std::string body, client::PostDone done) {
      waiting.push_back({url, std::move(body), std::move(done)});
    };
  }
  // Empties the process-wide slot, so a later render cannot call into a destroyed object. The
  // failure test also counts on finding the slot empty.
  ~queuedTransport() { client::transport() = nullptr; }

  // Sends the oldest waiting POST over a real socket and hands its answer back.
  void deliverOne() {
    ASSERT_FALSE(waiting.empty());
    // The entry leaves the queue before its callback runs, since the callback may post the next
    // request at once. After delivery `waiting` then holds only what is still unsent.
    post p = std::move(waiting.front());
    waiting.pop_front();
    auto res = vorn::http::testing::roundTrip(
        port, "POST " + p.url + " HTTP/1.1\r\nHost: t\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                  std::to_string(p.body.size()) + "\r\nConnection: close\r\n\r\n" + p.body);
    ASSERT_TRUE(res);
    // A status other than 200 becomes an error reading "status N: body", the text that the failure
    // test looks for inside the rendered placeholder.
    if (res->status == 200)
      p.done(res->body);
    else
      p.done(vorn::Error::New("status " + std::to_string(res->status) + ": " + res->body));
  }
};

using vorn::vdom::testing::text;

// The first element with `tag`, or null.
Node find(const Node& tree, const std::string& tag) {
  auto all = vorn::vdom::testing::find(tree, [&](const VNode& n) { return n.Tag == tag; });
  return all.empty() ? nullptr : all[0];
}

// Delivers `event` to the first element with `tag`, as the browser would.
void fire(const Node& tree, const std::string& tag, const std::string& event, const std::string& value = "") {
  ASSERT_TRUE(vorn::vdom::testing::fire(find(tree, tag), event, value)) << tag << " has no " << event << " handler";
}

TEST(RscClientTest, RendersTheServersTreeAndSendsEventsBack) {
  server srv;
  queuedTransport t(srv.http->port());
  auto render = client::Remote("Clicker");

  EXPECT_EQ(text(render()), "Loading…");
  ASSERT_EQ(t.waiting.size(), 1u) << "the first render asks the server";
  EXPECT_EQ(render() != nullptr, true);
  EXPECT_EQ(t.waiting.size(), 1u) << "and only once";
  t.deliverOne();
  Node tree = render();
  EXPECT_EQ(text(find(tree, "span")), "0");
  EXPECT_EQ(find(tree, "b"), nullptr) << "raw markup stays markup";
  EXPECT_NE(tree->Children.back()->HTML.find("<b>raw</b>"), std::string::npos);
  EXPECT_TRUE(find(tree, "span")->Events.empty()) << "only numbered nodes get handlers";

  // Two clicks before any answer: the second waits and goes out with the first one's state.
  fire(tree, "button", "click");
  fire(tree, "button", "click");
  EXPECT_EQ(t.waiting.size(), 1u) << "one request at a time";
  t.deliverOne();
  EXPECT_EQ(text(find(render(), "span")), "1");
  ASSERT_EQ(t.waiting.size(), 1u) << "the queued click follows the answer";
  t.deliverOne();
  tree = render();
  EXPECT_EQ(text(find(tree, "span")), "2");

  fire(tree, "input", "input", "héllo <&>");
  t.deliverOne();
  EXPECT_EQ(text(find(render(), "p")), "héllo <&>") << "the event's value reaches the server's handler";
  EXPECT_EQ(text(find(render(), "span")), "2") << "and the state came back with it";
}

TEST(RscClientTest, StateCarriesOverToANewInstance) {
  server srv;
  queuedTransport t(srv.http->port());
  auto first = BeginCollect({});
  auto render = client::Remote("Clicker");
  EndCollect();
  render();
  t.deliverOne();
  fire(render(), "button", "click");
  t.deliverOne();
  ASSERT_EQ(text(find(render(), "span")), "1");

  // What a hot swap does: snapshot the old instance's signals, restore them into a new one.
  BeginCollect(first->Snapshot());
  auto again = client::Remote("Clicker");
  EndCollect();
  again();
  t.deliverOne();
  EXPECT_EQ(text(find(again(), "span")), "1");
}

TEST(RscClientTest, FailuresShowInPlaceOfTheComponent) {
  struct Case {
    const char* name;
    bool transport;
    const char* want;
  };
  const Case cases[] = {
      {"NoSuchComponent", true, "NoSuchComponent: status 404: 404 page not found"},
      {"Clicker", false, "Clicker: no transport installed to reach the server"},
  };
  server srv;
  for (const auto& c : cases) {
    std::unique_ptr<queuedTransport> t;
    if (c.transport) t = std::make_unique<queuedTransport>(srv.http->port());
    auto render = client::Remote(c.name);
    render();
    if (t) t->deliverOne();
    Node n = render();
    EXPECT_EQ(n->Attrs["role"], "alert") << c.name;
    EXPECT_EQ(text(n).rfind(c.want, 0), 0u) << text(n);
  }
}

}  // namespace
