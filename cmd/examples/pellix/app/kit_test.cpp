// The kit showcase: which signal each control writes, the settings each component is given, and
// the icons it draws.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/kit.hpp"
#include "cmd/examples/pellix/app/testing/tree.hpp"
#include "vdom/render_html.hpp"
#include "vdom/signal.hpp"

namespace {

using namespace app;
using vorn::vdom::Node;
using vorn::vdom::RenderHTML;
using vorn::vdom::VNode;
using Entries = std::vector<std::string>;

using namespace app::testing::kitClass;
using app::testing::at;
using app::testing::card;
using app::testing::checkItems;
using app::testing::click;
using app::testing::count;
using app::testing::heading;
using app::testing::rowsAfter;
using app::testing::sampleItems;

// A kit page built inside a collection restored from `restore`, and that collection.
struct collected {
  PageRender page;
  std::shared_ptr<vorn::vdom::Collector> state;
};
collected kitFrom(const Entries& restore) {
  collected c;
  c.state = vorn::vdom::BeginCollect(restore);
  c.page = KitPage(at("/kit"));
  vorn::vdom::EndCollect();
  return c;
}

const Entries kKit = {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"pro\""};
const Entries kKitOpen = {"0", "0", "true", "\"week\"", "true", "true", "\"\"", "\"\"", "\"pro\""};

// What a kit control does to the page's nine signals: each writes its own one, and only that.
TEST(PellixKit, EachControlWritesItsOwnSignal) {
  using Pick = std::function<bool(const VNode&)>;
  auto labelled = [](std::string label) -> Pick { return [label](const VNode& n) { return app::testing::text(n) == label; }; };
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
      {"plan", {{[](const VNode& n) { return n.Tag == "select"; }, "change", "enterprise"}}, {"0", "0", "true", "\"week\"", "false", "false", "\"\"", "\"\"", "\"enterprise\""}},
  };
  for (const Case& c : cases) {
    auto [kit, col] = kitFrom({});
    for (const Step& s : c.steps) {
      const std::string event = s.event;
      auto hits = app::testing::find(kit(), [&](const VNode& n) { return n.Events.count(event) && s.pick(n); });
      ASSERT_FALSE(hits.empty()) << c.name;
      app::testing::fire(hits[0], s.event, s.value);
    }
    EXPECT_EQ(col->Snapshot(), c.want) << c.name;
  }
}

TEST(PellixKit, EveryIconItDrawsIsRegistered) {
  // An unregistered name draws an empty svg; the Email field's envelope is the one the kit
  // itself does not ship. Menu and modal open, so their icons are drawn too.
  const Node tree = kitFrom(kKitOpen).page();
  auto icons = app::testing::find(tree, [](const VNode& n) { return n.Tag == "svg"; });
  EXPECT_GE(icons.size(), 8u);  // check x2, plus, envelope, three chevrons, xmark
  for (const Node& i : icons) EXPECT_NE(i->HTML.find("<path "), std::string::npos) << RenderHTML(i);
  const std::string html = RenderHTML(tree);
  const size_t email = html.find("type=\"email\"");
  const size_t prefix = html.rfind("rounded-l-default", email);
  ASSERT_NE(prefix, std::string::npos);
  EXPECT_NE(html.substr(prefix, email - prefix).find("<path "), std::string::npos) << "the Email prefix is empty";
}

TEST(PellixKit, ComponentsGetTheirSettings) {
  // Menu and modal open, so their panels are drawn. Each row: an element's tag and its whole class.
  const Node tree = kitFrom(kKitOpen).page();
  std::vector<std::string> got;
  for (const Node& n : app::testing::find(tree, [](const VNode&) { return true; })) {
    if (n->Attrs.count("class")) got.push_back(n->Tag + " " + n->Attrs.at("class"));
  }
  const std::string want[] = {
      // Segmented control with its extra class, not small.
      "div flex items-center gap-0.5 rounded-md bg-neutral-100 p-0.5 max-w-xs",
      // Tab group: no Fill, no class, not page tabs.
      "div w-full pb-4",
      // Table: surrounding border, no shadow, fixed layout, header rules, alternate rows, hover,
      // no row or cell rules, the status column on the right.
      "div relative flex flex-col w-full h-full bg-white rounded-default overflow-hidden border border-neutral-300",
      "table min-w-full table-fixed",
      "th p-4 text-sm bg-neutral-50 text-left",
      "th p-4 text-sm bg-neutral-50 text-left border-l border-l-neutral-300",
      "th p-4 text-sm bg-neutral-50 text-right border-l border-l-neutral-300",
      "tbody text-sm [&_td]:p-4 [&_tr:nth-child(even)]:bg-neutral-100 [&_tr:hover]:!bg-neutral-200",
      "td px-3 py-2 text-sm text-neutral-800",
      "td px-3 py-2 text-sm text-neutral-600",
      "td px-3 py-2 text-sm text-right",
      // The menu's wrapper carries the positioning classes given to it on top of its own; the
      // panel opens below its start.
      "div relative inline-block relative inline-block",
      "div absolute z-50 top-full left-0 mt-1 bg-white rounded-default shadow-lg border border-neutral-200 p-1.5 min-w-48 max-h-96 overflow-y-auto",
      // The tooltip above its trigger, revealed on hover.
      "div absolute z-[110] bottom-full left-1/2 -translate-x-1/2 mb-2 bg-neutral-800 text-white text-sm px-2.5 py-1.5 rounded-default shadow-lg w-max max-w-80 invisible opacity-0 transition-opacity group-hover:visible group-hover:opacity-100",
      // The modal near the top, medium width.
      "dialog fixed inset-0 z-[100] w-full h-dvh m-0 border-0 bg-transparent flex justify-center max-w-screen max-h-dvh items-start pt-10",
      "div relative bg-white shadow-md text-sm w-full rounded-default max-h-[calc(100dvh_-_5rem)] flex flex-col overflow-hidden max-w-2xl",
      "h3 text-lg font-semibold text-text-heading",
      "p text-neutral-600",
  };
  for (const std::string& w : want) EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w;
  EXPECT_EQ(std::count(got.begin(), got.end(), "p pt-3 text-sm text-neutral-600"), 3) << "one panel per tab";
  EXPECT_EQ(std::count(got.begin(), got.end(), "p text-sm text-neutral-600"), 1) << "only the open item shows its answer";
  EXPECT_EQ(std::count(got.begin(), got.end(), "div flex flex-col gap-1"), 3) << "three form fields";
}

TEST(PellixKit, FirstDrawAndControls) {
  PageRender kit = KitPage(at("/kit"));
  const std::string first = RenderHTML(kit());
  EXPECT_NE(first.find("Live: name=&#34;&#34;  email=&#34;&#34;  plan=&#34;pro&#34;"), std::string::npos);
  EXPECT_NE(first.find("The overview panel."), std::string::npos);
  EXPECT_EQ(first.find("Example modal"), std::string::npos);
  EXPECT_EQ(first.find(">Sign out<"), std::string::npos);
  EXPECT_NE(first.find("placeholder=\"Mira Castellane\""), std::string::npos);
  EXPECT_EQ(count(first, "<tr>"), 3 + 1);  // header row and three sample rows

  // Typing into Name shows at once in the live line.
  auto inputs = app::testing::find(kit(), [](const vorn::vdom::VNode& n) { return n.Tag == "input"; });
  ASSERT_EQ(inputs.size(), 2u);
  app::testing::fire(inputs[0], "input", "x");
  EXPECT_NE(RenderHTML(kit()).find("Live: name=&#34;x&#34;  email=&#34;&#34;  plan=&#34;pro&#34;"), std::string::npos);
  auto selects = app::testing::find(kit(), [](const vorn::vdom::VNode& n) { return n.Tag == "select"; });
  ASSERT_EQ(selects.size(), 1u);
  app::testing::fire(selects[0], "change", "enterprise");
  EXPECT_NE(RenderHTML(kit()).find("plan=&#34;enterprise&#34;"), std::string::npos);

  // The menu opens and closes through its trigger and its items; the modal through its button.
  auto trigger = [&] {
    return app::testing::find(kit(), [](const vorn::vdom::VNode& n) {
      return n.Tag == "div" && n.Events.count("click") && app::testing::text(n) == "Menu ▾";
    });
  };
  ASSERT_FALSE(trigger().empty());
  app::testing::fire(trigger().back(), "click");
  EXPECT_NE(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  click(kit(), "Settings");
  EXPECT_EQ(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  app::testing::fire(trigger().back(), "click");
  app::testing::fire(trigger().back(), "click");
  EXPECT_EQ(RenderHTML(kit()).find(">Sign out<"), std::string::npos);
  click(kit(), "Open modal");
  EXPECT_NE(RenderHTML(kit()).find("Example modal"), std::string::npos);

  // The showcase's static buttons carry no handlers; "Disabled" is disabled.
  for (const char* label : {"Primary", "Red", "Outline", "Disabled"}) {
    auto b = app::testing::withText(kit(), "button", label);
    ASSERT_FALSE(b.empty()) << label;
    EXPECT_TRUE(b[0]->Events.empty()) << label;
  }
  EXPECT_TRUE(app::testing::withText(kit(), "button", "Disabled")[0]->Attrs.count("disabled"));
}

// The kit page's frame: its header, then nine sections in order, then the note.
TEST(PellixKit, PageMarkup) {
  const Node kit = KitPage(at("/kit"))();
  ASSERT_EQ(kit->Children.size(), 11u);
  EXPECT_EQ(RenderHTML(kit->Children[0]).rfind("<div>" + heading + "UI Kit</h2><p class=\"mt-1 text-neutral-500\">", 0), 0u);
  const char* sections[] = {"Buttons", "Badges", "Alerts", "Toggles &amp; segmented control", "Tabs", "Accordion",
                            "Forms", "Table", "Overlays (interactive)"};
  for (size_t i = 0; i < 9; i++) {
    EXPECT_EQ(RenderHTML(kit->Children[i + 1])
                  .rfind(card + "<div class=\"text-xl tracking-tight text-black mb-5\">" + sections[i] +
                             "<hr class=\"text-neutral-200 mt-1 mb-3\"></div><div class=\"flex flex-col gap-4\">",
                         0),
              0u)
        << sections[i];
  }
  EXPECT_EQ(RenderHTML(kit->Children[10]).rfind("<div class=\"p-4 rounded-default shadow-xs border bg-neutral-50 border-neutral-200\">"
                                                "<h3 class=\"font-semibold mb-2\">About this page</h3>",
                                                0),
            0u);
}

// The kit page's sample buttons, badges and alerts, each with the colour, size, icon and state
// its place calls for.
TEST(PellixKit, SampleComponentsCarryTheirSettings) {
  const Node kit = KitPage(at("/kit"))();
  auto buttonRows = rowsAfter(kit, "Buttons", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(buttonRows.size(), 2u);
  checkItems("kit buttons, first row", sampleItems(buttonRows[0]),
             {{"button", "Primary", btn + primary + "py-2 px-8", ""},
              {"button", "Green", btn + green + "py-2 px-8", ""},
              {"button", "Red", btn + "shadow-xs bg-red-700 text-white hover:bg-red-800 py-2 px-8", ""},
              {"button", "Blue", btn + "shadow-xs bg-sky-700 text-white hover:bg-sky-800 py-2 px-8", ""},
              {"button", "Neutral", btn + neutral + "py-2 px-8", ""}});
  checkItems("kit buttons, second row", sampleItems(buttonRows[1]),
             {{"button", "Outline", btn + outline + "text-primary py-2 px-8", ""},
              {"button", "Danger", btn + outline + "text-red-700 py-2 px-8", ""},
              {"button", "Small + icon", btn + green + "py-1 px-3", "14"},
              {"button", "", btn + neutral + "py-2 px-3", "16"},
              {"button", "Disabled", btn + primary + "py-2 px-8", "", true}});
  auto badgeRows = rowsAfter(kit, "Badges", "flex flex-wrap items-center gap-2");
  ASSERT_EQ(badgeRows.size(), 1u);
  checkItems("kit badges", sampleItems(badgeRows[0]),
             {{"span", "active", badge + "text-white bg-green-700", ""},
              {"span", "failed", badge + "text-white bg-red-700", ""},
              {"span", "info", badge + "text-white bg-sky-800", ""},
              {"span", "pending", badge + "rounded-full text-white bg-amber-700", ""},
              {"span", "default", badge + "text-white bg-neutral-500", ""},
              {"span", "muted", badge + "text-neutral-400 bg-transparent", ""}});

  // The alerts: colour, header, body, in order.
  auto alerts = app::testing::find(kit, [](const vorn::vdom::VNode& n) {
    return n.Attrs.count("class") && n.Attrs.at("class").rfind("p-4 rounded-default shadow-xs border ", 0) == 0;
  });
  std::vector<std::string> got;
  for (const Node& a : alerts) {
    std::string line = a->Attrs["class"].substr(std::string("p-4 rounded-default shadow-xs border ").size());
    for (const Node& k : a->Children) line += " | " + k->Tag + ": " + app::testing::text(k);
    got.push_back(line.substr(0, 120));
  }
  const std::vector<std::string> want = {
      "bg-sky-50 border-sky-200 | h3: Heads up | p: An informational message with a header.",
      "bg-green-50 border-green-200 | p: A success alert without a header.",
      "bg-yellow-50 border-yellow-200 | h3: Warning | p: Something needs your attention.",
      "bg-red-50 border-red-200 | h3: Error | p: Something went wrong.",
      std::string("bg-neutral-50 border-neutral-200 | h3: About this page | p: Floating and positioned components "
                  "(menus, tooltips, modals, dropdowns) are built from structure,")
          .substr(0, 120),
  };
  EXPECT_EQ(got, want);
}

}  // namespace
