/*
 * Moves a `ClientPages` through a series of addresses and checks the HTML, the titles and the
 * number of page constructions. The page used here counts its own renders, so `renders=1` in the
 * output means a freshly built page and a higher number means one whose state was kept. The
 * address comes from lambdas that read local variables, so a test navigates by assigning those
 * variables and calling `Render` again.
 */
#include "route/client_pages.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "vdom/tags.hpp"

namespace vorn::route {
namespace {

using namespace vorn::vdom;

Node frame(Deps, Node content) { return Main(std::move(content)); }

// Shared by all tests in this process, so a test that checks it sets it to 0 first.
int built = 0;  // page constructions so far

// A page that counts its renders in state made by its constructor.
PageRender counting(Deps d) {
  built++;
  // Held by pointer because `ClientPages` copies the render function before calling it; a count
  // stored by value would advance only in the copy.
  auto renders = std::make_shared<int>(0);
  return [d, renders] {
    ++*renders;
    return P(Text(d.Path() + " id=" + d.Param("id") + " q=" + d.Query("q") + " renders=" + std::to_string(*renders)));
  };
}

TEST(ClientPagesTest, FixedPagesKeepTheirStateAndPatternPagesFollowTheirParameters) {
  const PageTable table({{"/items", "Items", true, counting, frame}, {"/items/{id}", "Item {id}", true, counting, frame}},
                        Page{"", "", true, counting, frame}, frame);
  std::string path = "/items", query;
  Deps d;
  d.Path = [&] { return path; };
  d.RawQuery = [&] { return query; };
  ClientPages pages(table, d);
  built = 0;
  pages.Build();
  EXPECT_EQ(built, 2) << "the fixed page and the not-found page, not the pattern";

  auto show = [&](std::string to, std::string q = "") {
    path = std::move(to);
    query = std::move(q);
    return RenderHTML(pages.Render());
  };
  EXPECT_EQ(show("/items"), "<main><p>/items id= q= renders=1</p></main>");
  EXPECT_EQ(pages.Title(), "Items");
  EXPECT_EQ(show("/items/1", "q=a+b"), "<main><p>/items/1 id=1 q=a b renders=1</p></main>");
  EXPECT_EQ(pages.Title(), "Item 1");
  // Only the query changed. It is not among the path parameters, so the page is kept and reads the
  // new query through its Deps.
  EXPECT_EQ(show("/items/1"), "<main><p>/items/1 id=1 q= renders=2</p></main>") << "same parameters: same page";
  EXPECT_EQ(show("/items/2"), "<main><p>/items/2 id=2 q= renders=1</p></main>") << "new parameters: a new page";
  EXPECT_EQ(pages.Title(), "Item 2");
  // Two from `Build`, then one each for items 1 and 2.
  EXPECT_EQ(built, 4);
  EXPECT_EQ(show("/items"), "<main><p>/items id= q= renders=2</p></main>") << "the list kept its state";
  // Showing "/items" dropped item 2, so this is the fifth construction.
  EXPECT_EQ(show("/items/2"), "<main><p>/items/2 id=2 q= renders=1</p></main>") << "each visit builds it afresh";
  EXPECT_EQ(show("/elsewhere"), "<main><p>/elsewhere id= q= renders=1</p></main>");
  EXPECT_EQ(pages.Title(), "");
  EXPECT_EQ(show("/other"), "<main><p>/other id= q= renders=2</p></main>") << "one not-found page, built once";
  EXPECT_EQ(built, 5);
}

TEST(ClientPagesTest, AKeeperBuildsEachPatternPageAndHearsWhenNoneIsShown) {
  const PageTable table({{"/items", "", true, counting, frame}, {"/items/{id}", "", true, counting, frame}},
                        std::nullopt, frame);
  std::string path = "/items/1";
  Deps d;
  d.Path = [&] { return path; };
  std::vector<std::string> heard;
  ClientPages::Keeper keeper{[&](const std::string& key, const std::function<void()>& build) {
                               heard.push_back("build " + key);
                               build();
                             },
                             [&] { heard.push_back("drop"); }};
  ClientPages pages(table, d, keeper);
  pages.Build();
  EXPECT_EQ(RenderHTML(pages.Render()), "<main><p>/items/1 id=1 q= renders=1</p></main>");
  // The address is unchanged, so the page is reused and the keeper hears nothing.
  pages.Render();
  path = "/items/2";
  pages.Render();
  path = "/items";
  pages.Render();
  // Going from id=1 to id=2 replaces the page without a drop; the one drop comes from rendering
  // the fixed page.
  EXPECT_EQ(heard, (std::vector<std::string>{"build /items/{id}\nid=1", "build /items/{id}\nid=2", "drop"}));
}

TEST(ClientPagesTest, WithoutANotFoundPageUnknownPathsShowTheBuiltInView) {
  const PageTable table({{"/", "Home", true, counting, frame}}, std::nullopt, frame);
  Deps d;
  d.Path = [] { return std::string("/x<y"); };
  ClientPages pages(table, d);
  pages.Build();
  EXPECT_EQ(RenderHTML(pages.Render()),
            "<main><div class=\"py-10\"><h2 class=\"text-xl font-semibold text-neutral-800 mb-2\">Page not found</h2>"
            "<p class=\"text-neutral-500\">No route matches /x&lt;y.</p></div></main>");
  EXPECT_EQ(pages.Title(), "");
}

}  // namespace
}  // namespace vorn::route
