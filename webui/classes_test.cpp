// The stylesheet build generates CSS only for class names it finds as literal text in the kit's
// sources. A class assembled at run time from fragments ("text-" + colour) renders fine here and
// then silently has no style in the browser. This test renders every component in every variant
// the kit offers, and checks that each class it emits stands whole in a non-test source file of
// the kit, delimited the way a string literal delimits it.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "webui/accordion.hpp"
#include "webui/alerts.hpp"
#include "webui/badges.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"
#include "webui/forms.hpp"
#include "webui/general.hpp"
#include "webui/icons.hpp"
#include "webui/menu.hpp"
#include "webui/modal.hpp"
#include "webui/prettytable.hpp"
#include "webui/tabs.hpp"
#include "webui/testing/tree.hpp"
#include "webui/toggleswitch.hpp"
#include "webui/tooltips.hpp"

namespace vorn::webui {
namespace {

using vdom::Text;

// Every variant of every component: each table key, each flag on and off.
std::vector<Node> everyVariant() {
  std::vector<Node> out;
  auto t = [] { return Text("x"); };

  for (bool outline : {false, true})
    for (bool small : {false, true})
      for (const char* icon : {"", "check"})
        for (const char* text : {"", "Go"}) {
          for (const auto& [color, cls] : btnColors())
            out.push_back(Button({.Color = color, .Outline = outline, .Small = small, .Icon = icon, .Text = text}));
          out.push_back(Button({.Color = "unlisted", .Outline = outline, .Small = small, .Icon = icon, .Text = text}));
        }
  for (bool small : {false, true})
    out.push_back(SegmentedButtons({{"a", "A", "check"}, {"b", "B", ""}}, "a", nullptr, small, ""));

  for (bool pill : {false, true})
    for (bool clickable : {false, true}) {
      std::function<void()> click = clickable ? std::function<void()>([] {}) : nullptr;
      for (const auto& [color, cls] : badgeColors()) out.push_back(Badge({.Color = color, .Pill = pill, .OnClick = click}, {t()}));
      out.push_back(Badge({.Color = "unlisted", .Pill = pill, .OnClick = click}, {t()}));
    }
  for (const auto& [color, cls] : alertColors()) out.push_back(Alert(color, "Header", {t()}));
  out.push_back(Alert("unlisted", "", {t()}));
  out.push_back(Card("", {t()}));
  out.push_back(BorderCard("", {t()}));
  out.push_back(CardHeader("", {t()}));

  for (bool small : {false, true})
    for (bool dark : {false, true})
      for (const char* err : {"", "e"})
        for (const char* ok : {"", "s"}) {
          FormInputProps p{.Small = small, .OnDark = dark, .Error = err, .Success = ok};
          out.push_back(FormInput(p));
          out.push_back(FormInputGroup(p, t()));
          out.push_back(FormEmailInput(p, true));
          out.push_back(FormSelect({.Small = small, .OnDark = dark}, {FormOption("a", "A", false)}));
        }
  for (bool inl : {false, true})
    for (bool dark : {false, true}) out.push_back(FormLabel({.Inline = inl, .OnDark = dark}, {t()}));

  for (bool open : {false, true})
    for (bool disabled : {false, true}) out.push_back(AccordionItem({.IsOpen = open, .Disabled = disabled, .Title = "T"}, {t()}));
  out.push_back(SingleAccordion({{"A", t(), false}, {"B", t(), true}}, 0, nullptr));

  out.push_back(Menu("", {MenuTrigger(nullptr, "", {t()})}));
  for (const auto& [placement, cls] : menuPlacementClasses()) out.push_back(MenuContent(true, placement, "", {t()}));
  out.push_back(MenuContent(true, "unlisted", "", {t()}));
  out.push_back(MenuItem({.Icon = "check"}, {t()}));
  out.push_back(MenuDivider(""));

  for (bool center : {false, true})
    for (bool parts : {false, true}) {
      for (const auto& [size, cls] : modalSizes())
        out.push_back(Modal({.IsOpen = true, .Size = size, .CenterOnScreen = center, .Header = parts ? t() : nullptr, .Footer = parts ? t() : nullptr},
                            {t()}));
      out.push_back(Modal({.IsOpen = true, .CenterOnScreen = center}, {t()}));
    }

  for (const char* placement : {"", "top", "bottom", "left", "right", "unlisted"})
    for (const char* trigger : {"", "hover", "focus"})
      out.push_back(Tooltip({.Content = t(), .Trigger = trigger, .Placement = placement}, {t()}));

  for (int64_t size : {0, 1, 2})
    for (int64_t color : {0, 1, 2, 3, 4})
      for (bool flags : {false, true}) {
        PrettyTableOptions o{.Size = static_cast<PrettyTableSize>(size), .Shadow = flags, .Hover = flags, .Alternate = flags, .HeaderBorderY = flags, .SurroundingBorder = flags, .BorderX = flags, .BorderY = flags, .Color = static_cast<PrettyTableHeaderColor>(color), .TableLayoutAuto = flags};
        out.push_back(PrettyTable({{"L", PrettyTableColLeft, ""}, {"R", PrettyTableColRight, ""}, {"C", PrettyTableColCenter, ""}},
                                  o, {El("tr", El("td", t()))}));
      }

  std::vector<TabItem> items = {{"A", 2, t()}, {"B", 0, t()}};
  for (bool fill : {false, true})
    for (const char* cls : {"", "ui-tabs", "page-tabs"})
      for (bool actions : {false, true})
        out.push_back(TabGroup({.Items = items, .ActiveIndex = 0, .Actions = actions ? t() : nullptr, .Class = cls, .Fill = fill}));

  for (bool checked : {false, true})
    for (bool disabled : {false, true}) out.push_back(ToggleSwitch(checked, nullptr, "L", "D", disabled, ""));

  out.push_back(Loader());
  out.push_back(IconInline("check", 0, ""));
  return out;
}

// The kit's own sources, the files the stylesheet build reads (tests excluded: a class that only
// a test spells out does not count).
std::string kitSources() {
  std::string all;
  for (const auto& entry : std::filesystem::directory_iterator(VORN_WEBUI_SOURCE_DIR)) {
    std::string name = entry.path().filename().string();
    bool source = name.ends_with(".cpp") || name.ends_with(".hpp");
    if (!source || name.ends_with("_test.cpp")) continue;
    FILE* f = std::fopen(entry.path().c_str(), "rb");
    if (!f) continue;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) all.append(buf, n);
    std::fclose(f);
    all += '\n';
  }
  return all;
}

// `cls` occurs in `text` with a quote or a space on each side, as inside a string literal.
bool standsWhole(const std::string& text, const std::string& cls) {
  auto edge = [](char c) { return c == '"' || c == ' '; };
  for (size_t at = text.find(cls); at != std::string::npos; at = text.find(cls, at + 1)) {
    bool before = at > 0 && edge(text[at - 1]);
    bool after = at + cls.size() < text.size() && edge(text[at + cls.size()]);
    if (before && after) return true;
  }
  return false;
}

TEST(WebuiClasses, EveryEmittedClassStandsWholeInTheSources) {
  std::set<std::string> classes;
  for (const Node& root : everyVariant())
    for (const Node& n : testing::nodes(root)) {
      auto it = n->Attrs.find("class");
      if (it == n->Attrs.end()) continue;
      const std::string& v = it->second;
      for (size_t i = 0; i < v.size();) {
        size_t j = v.find(' ', i);
        if (j == std::string::npos) j = v.size();
        if (j > i) classes.insert(v.substr(i, j - i));
        i = j + 1;
      }
    }
  // Guards the sweep itself: a handful of components alone emit well over this many.
  ASSERT_GT(classes.size(), 300u);

  const std::string sources = kitSources();
  ASSERT_FALSE(sources.empty()) << "no kit sources found in " << VORN_WEBUI_SOURCE_DIR;
  for (const std::string& c : classes) EXPECT_TRUE(standsWhole(sources, c)) << c;
}

}  // namespace
}  // namespace vorn::webui
