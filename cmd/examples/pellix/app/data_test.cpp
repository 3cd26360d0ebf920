// The data page: its two fetches and the card bodies that show their outcomes.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "cmd/examples/pellix/app/data.hpp"
#include "cmd/examples/pellix/app/quotes.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "httputil/background.hpp"
#include "httputil/fetch.hpp"
#include "platform/gob/gob.hpp"
#include "vdom/render_html.hpp"
#include "webui/icons.hpp"

namespace {

using namespace app;
using app::testing::at;
using app::testing::card;
using app::testing::count;
using app::testing::heading;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;

// Fixes the precedence of the three states: an error hides both loader and quotes, loading hides
// the quotes, and an empty list draws an empty grid instead of a message.
TEST(PellixData, QuotesBody) {
  struct Case {
    const char* name;
    bool loading;
    std::string failed;
    std::vector<Quote> quotes;
    std::string want;
  };
  const std::string loader = RenderHTML(vorn::webui::Loader());
  // `want` is compared only for cases without an error. The error cases leave it empty and are
  // checked by fragments instead, so the alert's exact markup stays free to change.
  const Case cases[] = {
      {"loading", true, "", {}, loader},
      {"error wins over loading", true, "boom <x>", sampleQuotes(), ""},
      {"failed", false, "boom <x>", {}, ""},
      {"empty list", false, "", {}, "<div class=\"grid gap-3 sm:grid-cols-2\"></div>"},
  };
  for (const Case& c : cases) {
    // The error text contains `<x>` on purpose: it must come out escaped, as text and not as a
    // tag.
    const std::string html = RenderHTML(quotesBody(c.loading, c.failed, c.quotes));
    if (c.failed.empty()) {
      EXPECT_EQ(html, c.want) << c.name;
    } else {
      EXPECT_NE(html.find("Fetch failed"), std::string::npos) << c.name;
      EXPECT_NE(html.find("boom &lt;x&gt;"), std::string::npos) << c.name;
      EXPECT_EQ(html.find(loader), std::string::npos) << c.name;
    }
  }
  // Only the first card is compared in full; counting the card markup then shows that all four
  // sample quotes were drawn.
  const std::string loaded = RenderHTML(quotesBody(false, "", sampleQuotes()));
  EXPECT_EQ(loaded.rfind("<div class=\"grid gap-3 sm:grid-cols-2\"><div class=\"border border-neutral-300 rounded-default p-5 w-full\">"
                         "<p class=\"text-neutral-800\">“A little copying is better than a little dependency.”</p>"
                         "<p class=\"mt-2 text-sm text-neutral-500\">— Ilse Marrow</p></div>",
                         0),
            0u)
      << loaded;
  EXPECT_EQ(count(loaded, "<div class=\"border border-neutral-300 rounded-default p-5 w-full\">"), 4);
}

TEST(PellixData, RepoBody) {
  EXPECT_EQ(RenderHTML(repoBody(true, "", {})), RenderHTML(vorn::webui::Loader()));
  // As with the quotes, an error is shown even while `loading` is still true.
  EXPECT_NE(RenderHTML(repoBody(true, "json: bad", {})).find("json: bad"), std::string::npos);
  // A record with nothing filled in is still drawn as data, with a badge of 0 stars, and is not
  // treated as loading or failed.
  const std::string zero = RenderHTML(repoBody(false, "", {}));
  EXPECT_NE(zero.find(">★ 0</span>"), std::string::npos) << zero;
  const std::string go = RenderHTML(repoBody(false, "", {"golang/go", "The Go programming language", 125000}));
  EXPECT_NE(go.find("<div class=\"flex items-center gap-2\"><strong class=\"text-neutral-800\">golang/go</strong><span "),
            std::string::npos)
      << go;
  EXPECT_NE(go.find(">★ 125000</span></div><p class=\"mt-2 text-sm text-neutral-600\">The Go programming language</p>"),
            std::string::npos)
      << go;
}

// The browser's conditions, on one thread: background tasks wait in a queue until the test runs
// them, and the transport holds each request until the test answers it.
class PellixDataPage : public ::testing::Test {
 protected:
  // A request that was sent but not answered. Calling `done` with a body and an error plays the
  // part of the network's reply.
  struct pending {
    std::string url;
    vorn::httputil::TransportDone done;
  };
  // The lists are static because the hooks installed for the whole suite capture nothing and must
  // reach the same storage from every test.
  static std::vector<vorn::httputil::Task>& queue() {
    static std::vector<vorn::httputil::Task> q;
    return q;
  }
  static std::vector<pending>& requests() {
    static std::vector<pending> r;
    return r;
  }
  // The hooks are set once for the suite. A background task is only stored, and a request is only
  // recorded, so nothing moves on until a test calls `runTasks` or `done`.
  static void SetUpTestSuite() {
    vorn::httputil::backgroundRunner() = [](vorn::httputil::Task t) { queue().push_back(std::move(t)); };
    vorn::httputil::clientTransport() = [](const std::string& url, vorn::httputil::TransportDone done) {
      requests().push_back({url, std::move(done)});
    };
  }
  // The lists outlive each test, so leftovers from the previous one have to be dropped for the
  // counts and indexes to hold.
  void SetUp() override {
    queue().clear();
    requests().clear();
  }
  static void runTasks() {
    // The tasks are moved out before they run, because a running task may queue another, and
    // growing the list during the loop would invalidate its iterators. Newly queued tasks wait for
    // the next call.
    auto tasks = std::move(queue());
    queue().clear();
    for (auto& t : tasks) t();
  }
  // The two cards' bodies, as text.
  static std::pair<std::string, std::string> cards(const Node& tree) {
    // Cards are found by a class starting with `ui-card`. The `count` check comes first because
    // `at` throws for a node without a class.
    auto bodies = app::testing::find(tree, [](const vorn::vdom::VNode& n) {
      return n.Attrs.count("class") && n.Attrs.at("class").rfind("ui-card", 0) == 0;
    });
    EXPECT_EQ(bodies.size(), 2u);
    // The expectation above does not stop the function, and a fatal assertion cannot be used where
    // a value is returned, so this return keeps the indexing below within bounds.
    if (bodies.size() != 2) return {};
    return {RenderHTML(bodies[0]), RenderHTML(bodies[1])};
  }
};

TEST_F(PellixDataPage, FetchesOnceAndShowsEachResultInItsCard) {
  PageRender page = DataPage(at("/data"));
  const std::string loader = RenderHTML(vorn::webui::Loader());
  // Drawing repeatedly before any task runs shows that only the first draw starts fetches; a fetch
  // per draw would leave six tasks in the queue.
  for (int draw = 0; draw < 3; draw++) {
    auto [quotes, repo] = cards(page());
    EXPECT_NE(quotes.find(loader), std::string::npos);
    EXPECT_NE(repo.find(loader), std::string::npos);
  }
  EXPECT_EQ(queue().size(), 2u) << "three draws start exactly two fetches";
  // Running the tasks only issues the requests; both cards keep loading until `done` is called.
  // Quotes come first, so index 0 is the quotes and index 1 the repository.
  runTasks();
  ASSERT_EQ(requests().size(), 2u);
  EXPECT_EQ(requests()[0].url, "/api/quotes");
  EXPECT_EQ(requests()[1].url, "https://api.github.com/repos/golang/go");

  // The repository fetch fails; the quotes arrive. Each card shows only its own outcome.
  requests()[1].done("", vorn::Error::New("network down"));
  // A default-constructed error means success. The quotes are answered after the repository, so
  // the replies arrive in the opposite order to the requests and must still reach their own cards.
  requests()[0].done(vorn::gob::Encode(sampleQuotes()), vorn::Error());
  auto [quotes, repo] = cards(page());
  EXPECT_EQ(count(quotes, "rounded-default p-5 w-full"), 4);
  EXPECT_NE(quotes.find("“When in doubt, use brute force.”"), std::string::npos);
  EXPECT_NE(repo.find("Fetch failed"), std::string::npos);
  EXPECT_NE(repo.find("network down"), std::string::npos);
  EXPECT_EQ(repo.find(loader), std::string::npos);
  // A retry would first appear as a queued task, so the queue is run once more before the requests
  // are counted again.
  runTasks();
  EXPECT_EQ(requests().size(), 2u) << "nothing retries";
}

TEST_F(PellixDataPage, Markup) {
  // The queued tasks are never run here, so both cards are compared in their loading state.
  const std::string html = RenderHTML(DataPage(at("/data"))());
  const std::string loader = RenderHTML(vorn::webui::Loader());
  const std::string header = "<div class=\"text-xl tracking-tight text-black mb-5\">";
  const std::string rule = "<hr class=\"text-neutral-200 mt-1 mb-3\"></div><p class=\"mb-3 text-sm text-neutral-500\">";
  EXPECT_EQ(html.rfind("<div class=\"space-y-8\"><div>" + heading + "Data fetching</h2><p class=\"mt-1 text-neutral-500\">"
                                                                    "Two client-side fetches: gob from our own server, and JSON from a third-party API.</p></div>" +
                           card + header + "gob — from our server" + rule,
                       0),
            0u)
      << html;
  // Searching from one past the first card finds the second, which splits the page so that each
  // card's start and end can be checked. The explanatory sentence inside each card is not
  // compared.
  const size_t second = html.find(card, html.find(card) + 1);
  ASSERT_NE(second, std::string::npos);
  EXPECT_TRUE(html.substr(0, second).ends_with("</p>" + loader + "</div>")) << html;
  EXPECT_EQ(html.substr(second).rfind(card + header + "JSON — from a third-party API" + rule, 0), 0u) << html;
  EXPECT_TRUE(html.ends_with("</p>" + loader + "</div></div>")) << html;
}

TEST_F(PellixDataPage, RepositoryJSON) {
  struct Case {
    const char* name;
    std::string body;
    std::vector<std::string> want;
  };
  // Unknown members such as `id` and `owner` are ignored, and missing ones leave empty text and 0
  // stars. A member of the wrong type fails the whole answer, even though `full_name` was valid,
  // and the message names the member.
  const Case cases[] = {
      {"full answer",
       R"({"id":23096959,"full_name":"golang/go","description":"The Go programming language","stargazers_count":125000,"owner":{"login":"golang"}})",
       {">golang/go</strong>", ">★ 125000</span>", ">The Go programming language</p>"}},
      {"no known keys", "{}", {"<strong class=\"text-neutral-800\"></strong>", ">★ 0</span>"}},
      {"stars not a number", R"({"full_name":"x","stargazers_count":"many"})", {"Fetch failed", "stargazers_count"}},
      {"not JSON", "<html>rate limited</html>", {"Fetch failed"}},
  };
  for (const Case& c : cases) {
    // Every case builds its own page and so issues two new requests; without clearing, index 1
    // would still be the first case's request.
    queue().clear();
    requests().clear();
    PageRender page = DataPage(at("/data"));
    // The tree is discarded: this draw is needed only because the first draw starts the fetches.
    page();
    runTasks();
    ASSERT_EQ(requests().size(), 2u) << c.name;
    // The transport reports success in every case, so a failure shown in the card comes from
    // decoding the body. The quotes request stays unanswered, and only the repository card is
    // examined.
    requests()[1].done(c.body, vorn::Error());
    const std::string repo = cards(page()).second;
    for (const std::string& w : c.want) EXPECT_NE(repo.find(w), std::string::npos) << c.name << ": " << w << "\n"
                                                                                   << repo;
  }
}

}  // namespace
