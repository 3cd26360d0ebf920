/*
 * Checks what `RenderOnServer` returns for static pages, pages left to the browser and unknown
 * paths. The pages echo their parameters, query and path, so the expected HTML shows both how the
 * input was decoded and how the output was escaped.
 */
#include "route/pages.hpp"

#include <gtest/gtest.h>

#include <string>

#include "vdom/tags.hpp"

namespace vorn::route {
namespace {

using namespace vorn::vdom;

Node frame(Deps d, Node content) { return Main(Attr("data-path", d.Path()), std::move(content)); }

PageRender home(Deps) {
  return [] { return P(Text("home")); };
}
PageRender item(Deps d) {
  return [d] { return P(Text("item " + d.Param("id") + " tab " + d.Query("tab"))); };
}
PageRender missing(Deps d) {
  return [d] { return P(Text("nothing at " + d.Path())); };
}

const PageTable& table() {
  // No pattern here has a parameter called `none`, so "{none}" becomes empty and the title ends in
  // a space.
  static const PageTable t({{"/", "", true, home, frame},
                            {"/items/{id}", "Item {id} <of> {none}", true, item, frame},
                            {"/drafts/{id}", "Draft {id}", false, item, frame}},
                           Page{"", "Not found", true, missing, frame}, frame);
  return t;
}

TEST(PagesTest, TheServerRendersStaticPagesWithTheirParametersEscaped) {
  // The id decodes to "<b>&amp", whose "&" is escaped again in the HTML as "&amp;amp". The
  // layout's attribute shows the path still percent-encoded.
  Rendered r = RenderOnServer(table(), "/items/%3Cb%3E&amp", "tab=a+%26b");
  EXPECT_TRUE(r.found);
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.html, "<main data-path=\"/items/%3Cb%3E&amp;amp\"><p>item &lt;b&gt;&amp;amp tab a &amp;b</p></main>");
  EXPECT_EQ(r.title, "Item <b>&amp <of> ") << "escaping the title is the document's business";

  r = RenderOnServer(table(), "/", "");
  EXPECT_EQ(r.html, "<main data-path=\"/\"><p>home</p></main>");
  EXPECT_EQ(r.title, "");
}

TEST(PagesTest, PagesThatAreNotStaticAreLeftToTheBrowserWithTheirTitle) {
  Rendered r = RenderOnServer(table(), "/drafts/7", "");
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.html, "");
  EXPECT_EQ(r.title, "Draft 7");
  EXPECT_EQ(r.status, 200);
}

TEST(PagesTest, UnknownPathsGetTheNotFoundPageWith404OrTheOldAnswerWithoutOne) {
  // In turn: no such page, an empty parameter, one segment too many, and no leading slash.
  for (const char* path : {"/nope", "/items/", "/items/1/2", ""}) {
    Rendered r = RenderOnServer(table(), path, "");
    EXPECT_EQ(r.status, 404) << path;
    EXPECT_TRUE(r.found);
    EXPECT_EQ(r.title, "Not found");
    EXPECT_EQ(r.html, "<main data-path=\"" + std::string(path) + "\"><p>nothing at " + path + "</p></main>");
  }
  const PageTable bare({{"/", "", true, home, frame}}, std::nullopt, frame);
  Rendered r = RenderOnServer(bare, "/nope", "");
  EXPECT_EQ(r.status, 200);
  EXPECT_FALSE(r.found);
  EXPECT_EQ(r.html, "");
  EXPECT_EQ(r.title, "");
}

}  // namespace
}  // namespace vorn::route
