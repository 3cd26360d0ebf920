// Page state: every page makes its signals in a fixed order with fixed starting values, and a
// posted snapshot restores each page to exactly the state it names. The browser client carries
// state across a hot swap by this order, so a swapped pair of signals would silently restore the
// wrong control.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/chart.hpp"
#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/pages.hpp"
#include "cmd/examples/pellix/app/routes.hpp"
#include "cmd/examples/pellix/app/testtree.hpp"
#include "vdom/signal.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;
using vorn::vdom::VNode;
using Entries = std::vector<std::string>;

Deps at(const std::string& path) {
  Deps d;
  d.Path = [path] { return path; };
  return d;
}

// Runs `build` inside a collection restored from `restore`; returns the collection.
std::shared_ptr<vorn::vdom::Collector> collect(const Entries& restore, const std::function<void()>& build) {
  auto c = vorn::vdom::BeginCollect(restore);
  build();
  vorn::vdom::EndCollect();
  return c;
}

const Entries kHome = {"0", "0", "false"};
const Entries kChart = {"[42,17,63,28,55,9,71]"};
const Entries kData = {"[]", "true", "\"\"", R"({"full_name":"","description":"","stargazers_count":0})", "true",
                       "\"\""};
const Entries kKit = {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""};
const Entries kServer = {"0", "[]"};

TEST(PellixState, RouteTableMakesEverySignalInPageOrder) {
  Entries want;
  for (const Entries* page : {&kHome, &kChart, &kData, &kKit, &kServer}) want.insert(want.end(), page->begin(), page->end());
  auto c = collect({}, [] { Routes(at("/")); });
  EXPECT_EQ(c->Snapshot(), want);
}

TEST(PellixState, PostedStateRestoresEachPage) {
  struct Case {
    const char* name;
    std::function<PageRender(Deps)> page;
    Entries restore;
    std::vector<std::string> shown;  // fragments of the restored page's markup
  };
  const Case cases[] = {
      {"home", HomePage, {"5", "-3", "true"},
       {">5</strong>", ">-3</strong>", "<strong class=\"font-semibold\">2</strong>", "aria-checked=\"true\""}},
      {"chart", ChartPage, {"[1,2,3,4,5,6,99]"}, {">99</text>"}},
      {"kit",
       KitPage,
       {"2", "2", "false", "\"month\"", "true", "true", "\"Ann\"", "\"ann@example.com\"", "\"free\""},
       {"The activity panel (3 new).", "utility classes, compiled by", "aria-checked=\"false\"", "Example modal",
        ">Sign out</button>", "Live: name=&#34;Ann&#34;  email=&#34;ann@example.com&#34;  plan=&#34;free&#34;"}},
  };
  for (const Case& c : cases) {
    PageRender render;
    auto col = collect(c.restore, [&] { render = c.page(at("/")); });
    EXPECT_EQ(col->Snapshot(), c.restore) << c.name;
    const std::string html = RenderHTML(render());
    for (const std::string& s : c.shown) EXPECT_NE(html.find(s), std::string::npos) << c.name << ": " << s;
  }
  // The kit's restored month is the selected segment, and the open accordion item is the third.
  PageRender kit;
  collect(cases[2].restore, [&] { kit = KitPage(at("/kit")); });
  const Node tree = kit();
  auto selected = testtree::find(tree, [](const VNode& n) {
    return n.Tag == "button" && n.Attrs.count("class") && n.Attrs.at("class").find("bg-white text-text-heading") != std::string::npos;
  });
  ASSERT_EQ(selected.size(), 1u);
  EXPECT_EQ(testtree::text(selected[0]), "Month");
  EXPECT_EQ(RenderHTML(tree).find("A tiny UI engine"), std::string::npos);
}

// What a kit control does to the page's nine signals: each writes its own one, and only that.
TEST(PellixKit, EachControlWritesItsOwnSignal) {
  using Pick = std::function<bool(const VNode&)>;
  auto labelled = [](std::string label) -> Pick { return [label](const VNode& n) { return testtree::text(n) == label; }; };
  auto tagged = [](std::string tag, std::string attr, std::string value) -> Pick {
    return [=](const VNode& n) { return n.Tag == tag && n.Attrs.count(attr) && n.Attrs.at(attr) == value; };
  };
  struct Step {
    Pick pick;  // the first node with a handler for `event` that matches
    std::string event = "click";
    std::string value = "";
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    Entries want;  // tab, acc, notify, span, modalOpen, menuOpen, name, email, plan
  };
  const Pick menu = labelled("Menu ▾");
  // The modal's close button is the one button without a type; its backdrop closes it too.
  const Pick closeButton = [](const VNode& n) { return n.Tag == "button" && n.Attrs.count("type") == 0; };
  const Pick backdrop = tagged("div", "class", "fixed inset-0 bg-black/30");
  const Case cases[] = {
      {"tab", {{labelled("Activity3")}}, {"2", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""}},
      {"open item closes", {{labelled("What is orvik?")}}, {"0", "-1", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""}},
      {"other item opens", {{labelled("Is it isomorphic?")}}, {"0", "1", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""}},
      {"toggle", {{tagged("button", "role", "switch")}}, {"0", "0", "false", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""}},
      {"segment", {{labelled("Month")}}, {"0", "0", "true", "\"month\"", "false", "false", "\"\"", "\"\"", "\"pro\""}},
      {"open modal", {{labelled("Open modal")}}, {"0", "0", "true", "\"week\"", "true", "false", "\"\"", "\"\"", "\"pro\""}},
      {"close modal", {{labelled("Open modal")}, {closeButton}}, kKit},
      {"backdrop", {{labelled("Open modal")}, {backdrop}}, kKit},
      {"menu", {{menu}}, {"0", "0", "true", "\"week\"", "false", "true", "\"\"", "\"\"", "\"pro\""}},
      {"menu twice", {{menu}, {menu}}, kKit},
      {"menu item", {{menu}, {labelled("Profile")}}, kKit},
      {"name", {{tagged("input", "type", "text"), "input", "x"}}, {"0", "0", "true", "\"week\"", "false", "false", "\"x\"", "\"\"", "\"pro\""}},
      {"email", {{tagged("input", "type", "email"), "input", "a@b"}}, {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"a@b\"", "\"pro\""}},
      {"plan", {{[](const VNode& n) { return n.Tag == "select"; }, "change", "enterprise"}},
       {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"enterprise\""}},
  };
  for (const Case& c : cases) {
    PageRender kit;
    auto col = collect({}, [&] { kit = KitPage(at("/kit")); });
    for (const Step& s : c.steps) {
      const std::string event = s.event;
      auto hits = testtree::find(kit(), [&](const VNode& n) { return n.Events.count(event) && s.pick(n); });
      ASSERT_FALSE(hits.empty()) << c.name;
      testtree::fire(hits[0], s.event, s.value);
    }
    EXPECT_EQ(col->Snapshot(), c.want) << c.name;
  }
}

TEST(PellixKit, EveryIconItDrawsIsRegistered) {
  // An unregistered name draws an empty svg; the Email field's envelope is the one the kit
  // itself does not ship. Menu and modal open, so their icons are drawn too.
  PageRender kit;
  collect({"0", "0", "true", "\"week\"", "true", "true", "\"\"", "\"\"", "\"pro\""}, [&] { kit = KitPage(at("/kit")); });
  const Node tree = kit();
  auto icons = testtree::find(tree, [](const VNode& n) { return n.Tag == "svg"; });
  EXPECT_GE(icons.size(), 8u);  // check x2, plus, envelope, three chevrons, xmark
  for (const Node& i : icons) EXPECT_NE(i->HTML.find("<path "), std::string::npos) << RenderHTML(i);
  const std::string html = RenderHTML(tree);
  const size_t email = html.find("type=\"email\"");
  const size_t prefix = html.rfind("rounded-l-default", email);
  ASSERT_NE(prefix, std::string::npos);
  EXPECT_NE(html.substr(prefix, email - prefix).find("<path "), std::string::npos) << "the Email prefix is empty";
}

}  // namespace
