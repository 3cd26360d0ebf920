/*
 * Builds the data page and runs the two fetches that fill it. DataPage makes its signals once and
 * returns a render function; that function's first call starts both fetches, whose callbacks write
 * the outcome into the signals. On each call it passes the signals' current values to quotesBody
 * and repoBody, which turn a flag, an error text and a value into a card body. The fetches share
 * no signal, so either can finish first or fail without changing the other's card.
 */
#include "cmd/examples/pellix/app/data.hpp"

#include <memory>
#include <utility>

#include "httputil/fetch.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/alerts.hpp"
#include "webui/badges.hpp"
#include "webui/cards.hpp"
#include "webui/icons.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

Node row(std::string_view cls, Nodes children) {
  // The class is read where it is: Div applies it before this function returns.
  return Div(Attr("class", Borrowed{cls}), std::move(children));
}

Node quotesBody(bool loading, const std::string& failed, const std::vector<Quote>& quotes) {
  // The error wins over the loading flag: a failing fetch writes its error before it clears
  // the flag, and the alert should show from the first of the two writes.
  if (!failed.empty()) return Alert("red", "Fetch failed", {Text(failed)});
  if (loading) return Loader();
  // From here an empty list counts as an answer, not as waiting: it gives the grid div with no
  // cards in it.
  Nodes cards;
  cards.reserve(quotes.size());
  for (const Quote& q : quotes) {
    cards.push_back(BorderCard("", {P(Attr("class", "text-neutral-800"), Text("“" + q.Text + "”")),
                                    P(Attr("class", "mt-2 text-sm text-neutral-500"), Text("— " + q.Author))}));
  }
  return row("grid gap-3 sm:grid-cols-2", std::move(cards));
}

// Checks in the same order as quotesBody, because its fetch writes the error and the flag in that
// order too. A default record is still drawn, with an empty name and "★ 0".
Node repoBody(bool loading, const std::string& failed, const repoInfo& r) {
  if (!failed.empty()) return Alert("red", "Fetch failed", {Text(failed)});
  if (loading) return Loader();
  return BorderCard("", {row("flex items-center gap-2",
                             {Strong(Attr("class", "text-neutral-800"), Text(r.FullName)),
                              Badge({.Color = "amber"}, {Text("★ " + decimal(r.Stars))})}),
                         P(Attr("class", "mt-2 text-sm text-neutral-600"), Text(r.Description))});
}

// vorn:page path=/data layout=app order=4
PageRender DataPage(Deps d) {
  auto quotes = NewSignal<std::vector<Quote>>({});
  // Starts true, like rLoading, so that a draw made before the answer shows a loader and not an
  // empty grid.
  auto qLoading = NewSignal<bool>(true);
  auto qErr = NewSignal<std::string>("");
  auto repo = NewSignal<repoInfo>({});
  auto rLoading = NewSignal<bool>(true);
  auto rErr = NewSignal<std::string>("");
  // Shared by the render function's copies; only the render function reads or writes it.
  auto started = std::make_shared<bool>(false);
  return [=]() -> Node {
    // The flag goes up before the first fetch starts. Without it every later draw would request
    // both resources again.
    if (!*started) {
      *started = true;
      vorn::httputil::FetchGob<std::vector<Quote>>(
          "/api/quotes", [quotes, qLoading, qErr](std::vector<Quote> list, vorn::Error err) {
            if (err.failed()) {
              qErr->Set(err.message());
            } else {
              quotes->Set(std::move(list));
            }
            // Cleared on both paths, and last: a draw between the two writes still shows the
            // loader. In the other order it could show an empty grid for a list that has already
            // arrived.
            qLoading->Set(false);
          });
      vorn::httputil::FetchJSON<repoInfo>(kRepoURL, [repo, rLoading, rErr](repoInfo r, vorn::Error err) {
        if (err.failed()) {
          rErr->Set(err.message());
        } else {
          repo->Set(std::move(r));
        }
        // Last here as well, or a draw in between could show a blank name with zero stars.
        rLoading->Set(false);
      });
    }
    // The bodies get plain values, not signals, so the tests can call them with literals.
    return Div(
        Attr("class", "space-y-8"),
        Div(H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("Data fetching")),
            P(Attr("class", "mt-1 text-neutral-500"),
              Text("Two client-side fetches: gob from our own server, and JSON from a third-party API."))),
        Card("", {CardHeader("", {Text("gob — from our server")}),
                  P(Attr("class", "mb-3 text-sm text-neutral-500"),
                    Text("The client requests /api/quotes; the server answers with RespondGob, a gob-encoded "
                         "list of Quote records, and FetchGob decodes it straight into the same record type on "
                         "the client, with no JSON involved.")),
                  quotesBody(qLoading->Get(), qErr->Get(), quotes->Get())}),
        Card("", {CardHeader("", {Text("JSON — from a third-party API")}),
                  P(Attr("class", "mb-3 text-sm text-neutral-500"),
                    Text("The client requests a public code-hosting service's REST API, and FetchJSON decodes "
                         "the response into a record whose fields carry JSON key names: the common case of an "
                         "outside API.")),
                  repoBody(rLoading->Get(), rErr->Get(), repo->Get())}));
  };
}

}  // namespace app
