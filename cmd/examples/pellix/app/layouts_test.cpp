// The two layouts: their markup as the server writes it, and in-app navigation from their links.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmd/examples/pellix/app/layouts.hpp"
#include "cmd/examples/pellix/app/render.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;

// Covers the light navigation bar with /about as the current path, so one string pins both looks
// of navItem: Home inactive and About active. Classes, attribute order and nesting are compared as
// text, so a class edited in PublicLayout or navItem has to be edited here too.
TEST(PellixLayouts, PublicLayoutMarkup) {
  const std::string html = render("/about").first;
  // With a start position of 0, rfind can match only at the very beginning, so a result of 0 means
  // "starts with"; any other text gives npos and prints the page.
  EXPECT_EQ(html.rfind("<div><nav class=\"site-nav sticky top-0 z-10 border-b border-neutral-200 bg-white\">"
                       "<div class=\"mx-auto flex max-w-5xl items-center gap-2 px-4 py-3\">"
                       "<a class=\"text-lg font-semibold tracking-tight text-text-heading no-underline\" href=\"/\">orvik</a>"
                       "<ul class=\"ml-auto flex items-center gap-1\">"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-600 hover:bg-neutral-100 hover:text-neutral-900 no-underline\" href=\"/\">Home</a></li>"
                       "<li><a class=\"active rounded-default px-3 py-1.5 text-sm font-medium bg-neutral-100 text-neutral-900 no-underline\" href=\"/about\">About</a></li>"
                       "<li class=\"ml-2\"><a class=\"inline-flex items-center gap-1 rounded-default bg-primary px-3 py-1.5 text-sm font-medium text-white no-underline hover:bg-primary-hover\" href=\"/chart\">Open app →</a></li>"
                       "</ul></div></nav><main class=\"mx-auto max-w-5xl px-4 py-8\">",
                       0),
            0u)
      << html;
  // The closing div right before the footer shows that content precedes the footer inside main.
  // The match stops after the dash, leaving the rest of the footer's wording free to change.
  EXPECT_NE(html.find("</div><footer class=\"mt-12 border-t border-neutral-200 pt-4 text-sm text-neutral-400\">orvik — "),
            std::string::npos);
  EXPECT_TRUE(html.ends_with("</footer></main></div>"));
}

// The dark counterpart, drawn at /chart. The brand link and the Chart item share that href, but
// only the item passes through navItem, so only it carries "active". Home stands in a second list,
// which ml-auto pushes to the right.
TEST(PellixLayouts, AppLayoutMarkup) {
  const std::string html = render("/chart").first;
  EXPECT_EQ(html.rfind("<div class=\"min-h-screen\"><nav class=\"app-nav border-b border-neutral-800 bg-neutral-900\">"
                       "<div class=\"mx-auto flex max-w-5xl items-center gap-2 px-4 py-3\">"
                       "<a class=\"text-lg font-semibold tracking-tight text-text-on-dark no-underline\" href=\"/chart\">orvik · app</a>"
                       "<ul class=\"ml-4 flex items-center gap-1\">"
                       "<li><a class=\"active rounded-default px-3 py-1.5 text-sm font-medium bg-white/10 text-white no-underline\" href=\"/chart\">Chart</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/server\">Server</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/data\">Data</a></li>"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/kit\">UI Kit</a></li>"
                       "</ul><ul class=\"ml-auto flex items-center\">"
                       "<li><a class=\"rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline\" href=\"/\">Home</a></li>"
                       "</ul></div></nav><main class=\"mx-auto max-w-5xl px-4 py-8\">",
                       0),
            0u)
      << html;
  EXPECT_TRUE(html.ends_with("</main></div>"));
}

// Fires clicks that report themselves as not plain while Navigate is set, so the early return in
// navigate can only come from the PlainClick check.
TEST(PellixNavigate, LeavesModifiedClicksToTheBrowser) {
  // Ctrl/Meta/Shift/Alt or another button: new tab, new window or download, never a move here.
  std::vector<std::string> went;
  Deps d;
  d.Path = [] { return std::string("/"); };
  d.Navigate = [&went](const std::string& p) { went.push_back(p); };
  // Null content leaves only the layouts' own links in the trees: four in the public one, six in
  // the application one, brands included.
  for (Node layout : {PublicLayout(d, nullptr), AppLayout(d, nullptr)}) {
    for (const Node& a : app::testing::find(layout, [](const vorn::vdom::VNode& n) { return n.Tag == "a"; })) {
      // A fresh event for each link keeps a prevented flag from carrying over to the next.
      app::testing::recordingEvent e;
      e.plain = false;
      auto it = a->Events.find("click");
      // Must stop the test here, since the next line calls through the iterator and the end
      // iterator cannot be dereferenced.
      ASSERT_NE(it, a->Events.end()) << a->Attrs["href"];
      it->second(e);
      EXPECT_FALSE(e.prevented) << a->Attrs["href"];
    }
  }
  // The list is shared by both layouts and never cleared, so this one check covers each click made
  // above.
  EXPECT_TRUE(went.empty());
}

TEST(PellixNavigate, FollowsLinksOnlyWithoutNavigate) {
  // Every link in both layouts: without Navigate the default is left alone; with it the click is
  // taken over and goes to the link's own href.
  for (bool withNavigate : {false, true}) {
    std::vector<std::string> went;
    Deps d;
    d.Path = [] { return std::string("/"); };
    // Left unassigned, Navigate tests as false inside navigate, which is the state the first pass
    // of the loop needs.
    if (withNavigate) d.Navigate = [&went](const std::string& p) { went.push_back(p); };
    for (Node layout : {PublicLayout(d, nullptr), AppLayout(d, nullptr)}) {
      auto links = app::testing::find(layout, [](const vorn::vdom::VNode& n) { return n.Tag == "a"; });
      // Without this, a layout that yielded no links would skip the loop below and pass.
      ASSERT_FALSE(links.empty());
      for (const Node& a : links) {
        // Drops the previous link's path, so the comparison below sees this click alone.
        went.clear();
        auto e = app::testing::fire(a, "click");
        ASSERT_TRUE(e) << a->Attrs["href"];
        EXPECT_EQ(e->prevented, withNavigate) << a->Attrs["href"];
        // Compares the whole list, so a click that navigated twice fails as well as one that went
        // elsewhere. "Open app →" must give exactly {"/chart"} with Navigate, and an empty list
        // without it.
        EXPECT_EQ(went, withNavigate ? std::vector<std::string>{a->Attrs["href"]} : std::vector<std::string>{});
      }
    }
  }
}

// The query plays two roles: navItem drops it when deciding the active look, but keeps it in the
// href and in the path handed to Navigate.
TEST(PellixNavigate, ItemsWithAQueryAreActiveOnTheirPathAndKeepTheQuery) {
  std::vector<std::string> went;
  Deps d;
  // The current path has no query, so "/data?page=2" matches only after SplitLink cuts it to
  // "/data".
  d.Path = [] { return std::string("/data"); };
  d.Navigate = [&went](const std::string& p) { went.push_back(p); };
  Node item = navItem(d, "/data?page=2", "Data", true);
  auto links = app::testing::find(item, [](const vorn::vdom::VNode& n) { return n.Tag == "a"; });
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0]->Attrs["href"], "/data?page=2");
  // The trailing space makes this match the whole class name "active", which navItem puts first.
  EXPECT_EQ(links[0]->Attrs["class"].rfind("active ", 0), 0u) << links[0]->Attrs["class"];
  app::testing::fire(links[0], "click");
  EXPECT_EQ(went, std::vector<std::string>{"/data?page=2"});
  // The opposite case: "/kit?page=2" is cut to "/kit", which differs from "/data", so a query
  // alone does not make an item active.
  Node other = navItem(d, "/kit?page=2", "UI Kit", true);
  auto otherLinks = app::testing::find(other, [](const vorn::vdom::VNode& n) { return n.Tag == "a"; });
  ASSERT_EQ(otherLinks.size(), 1u);
  EXPECT_NE(otherLinks[0]->Attrs["class"].rfind("active ", 0), 0u);
}

}  // namespace
