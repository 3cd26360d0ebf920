/*
 * Checks the pretty table's shell, header cells and body classes against exact strings. Two cases
 * compare the full HTML, one reads single nodes and attributes, and the last calls
 * prettyTableBodyClass directly to go through the option combinations without building a table.
 * Class lists read from rendered HTML have "&" escaped as "&amp;", while those taken from a node
 * or from the function keep the plain character.
 */
#include "webui/prettytable.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "vdom/render_html.hpp"
#include "webui/testing/tree.hpp"

namespace vorn::webui {
namespace {

using vdom::RenderHTML;
using vdom::Text;

// Border classes and then the shadow class are appended here when the options ask for them.
const std::string container = "relative flex flex-col w-full h-full bg-white rounded-default overflow-hidden";

// One header cell as rendered, from its cell, inner-row and text classes (& already escaped).
std::string th(const std::string& cell, const std::string& inner, const std::string& text, const std::string& name) {
  // Nothing is escaped here, so the arguments must already be in the form the renderer writes.
  return "<th class=\"" + cell + "\"><div class=\"transition-transform duration-150 ease-in-out\"><div class=\"" +
         inner + "\"><div class=\"" + text + "\">" + name + "</div></div></div></th>";
}

TEST(WebuiPrettyTable, EmptyDefaultGolden) {
  // The null child leaves the tbody empty, and without columns the header still has its empty row.
  Node n = PrettyTable({}, {}, {nullptr});
  EXPECT_EQ(RenderHTML(n), "<div class=\"" + container +
                               "\"><div class=\"overflow-x-auto w-full\">"
                               "<table class=\"min-w-full table-fixed\">"
                               "<thead class=\"[&amp;_th]:border-b [&amp;_th]:border-neutral-300\"><tr></tr></thead>"
                               "<tbody class=\"text-sm [&amp;_td]:p-4\"></tbody></table></div></div>");
  EXPECT_TRUE(testing::handlerNames(n).empty());
}

TEST(WebuiPrettyTable, KitConfigurationGolden) {
  Node row = El("tr", El("td", Text("Mira")));
  // HeaderBorderY puts "border-l" on the second and third cells but not on the first. The third is
  // right-aligned, which gives "text-right" on the cell and "flex-row-reverse" on its inner row,
  // and its own "w-24" comes last.
  Node n = PrettyTable({{"Name", PrettyTableColLeft, ""}, {"Plan", PrettyTableColLeft, ""}, {"Status", PrettyTableColRight, "w-24"}},
                       {.Hover = true, .Alternate = true, .HeaderBorderY = true, .SurroundingBorder = true},
                       {row});
  // The text style of the default colour; the blue header in the next case uses "font-semibold"
  // without capitals.
  const std::string text = "grow text-sm font-bold uppercase tracking-wider";
  const std::string left = "flex justify-between gap-2 items-center";
  // Border on the container, striping and hover on the tbody: each option lands on its own
  // element. The hover class is the default colour's, "bg-neutral-200".
  EXPECT_EQ(RenderHTML(n),
            "<div class=\"" + container +
                " border border-neutral-300\"><div class=\"overflow-x-auto w-full\">"
                "<table class=\"min-w-full table-fixed\">"
                "<thead class=\"[&amp;_th]:border-b [&amp;_th]:border-neutral-300\"><tr>" +
                th("p-4 text-sm bg-neutral-50 text-left", left, text, "Name") +
                th("p-4 text-sm bg-neutral-50 text-left border-l border-l-neutral-300", left, text, "Plan") +
                th("p-4 text-sm bg-neutral-50 text-right border-l border-l-neutral-300 w-24",
                   left + " flex-row-reverse", text, "Status") +
                "</tr></thead><tbody class=\"text-sm [&amp;_td]:p-4 [&amp;_tr:nth-child(even)]:bg-neutral-100 "
                "[&amp;_tr:hover]:!bg-neutral-200\"><tr><td>Mira</td></tr></tbody></table></div></div>");
}

TEST(WebuiPrettyTable, ContainerAndHeaderVariants) {
  // The enumeration has a fixed underlying type, so casting 9 into it is well defined and gives a
  // position that the class tables do not hold.
  Node n = PrettyTable({{"A", PrettyTableColCenter, ""}, {"B", static_cast<PrettyTableColumnPosition>(9), ""}},
                       {.Size = PrettyTableSizeCompact, .Shadow = true, .Color = PrettyTableColorBlue, .TableLayoutAuto = true},
                       {});
  EXPECT_EQ(n->Attrs.at("class"), container + " shadow-sm");
  // TableLayoutAuto works by leaving out "table-fixed"; no other class replaces it.
  EXPECT_EQ(testing::all(n, "table").at(0)->Attrs.at("class"), "min-w-full");
  auto cells = testing::all(n, "th");
  // Fatal, because the checks below index both cells.
  ASSERT_EQ(cells.size(), 2u);
  // Compact size gives the padding "py-1.5 px-2", blue gives the background and white text, and
  // centring adds to both the cell and its inner row.
  EXPECT_EQ(RenderHTML(cells[0]), th("py-1.5 px-2 text-sm bg-sky-700 text-white text-center",
                                     "flex justify-between gap-2 items-center justify-center",
                                     "grow text-sm font-semibold", "A"));
  // A position outside the enumeration contributes nothing.
  EXPECT_EQ(RenderHTML(cells[1]), th("py-1.5 px-2 text-sm bg-sky-700 text-white",
                                     "flex justify-between gap-2 items-center", "grow text-sm font-semibold", "B"));

  // Both border and shadow, in that order.
  EXPECT_EQ(PrettyTable({}, {.Shadow = true, .SurroundingBorder = true}, {})->Attrs.at("class"),
            container + " border border-neutral-300 shadow-sm");
}

TEST(WebuiPrettyTable, BodyClass) {
  struct Case {
    const char* name;
    PrettyTableOptions o;
    std::string want;
  };
  // The classes come in a fixed order: size, cell rules (BorderY), shaded even rows, row rules
  // (BorderX), hover. Color counts only together with Hover, so green alone changes nothing. With
  // size 7 and colour -1 both lookups miss, and the result is empty although Hover is set.
  const Case cases[] = {
      {"default", {}, "text-sm [&_td]:p-4"},
      {"hover green", {.Hover = true, .Color = PrettyTableColorGreen}, "text-sm [&_td]:p-4 [&_tr:hover]:!bg-green-100"},
      {"colour without hover", {.Color = PrettyTableColorGreen}, "text-sm [&_td]:p-4"},
      {"all rules, super compact, dark blue hover",
       {.Size = PrettyTableSizeSuperCompact, .Hover = true, .Alternate = true, .BorderX = true, .BorderY = true, .Color = PrettyTableColorDarkBlue},
       "text-xs [&_td]:py-0.5 [&_td]:px-2 [&_td+td]:border-l [&_td+td]:border-neutral-300 "
       "[&_tr:nth-child(even)]:bg-neutral-100 [&_tr:not(:last-child)]:border-b "
       "[&_tr:not(:last-child)]:border-neutral-300 [&_tr:hover]:!bg-sky-100"},
      {"compact gray hover", {.Size = PrettyTableSizeCompact, .Hover = true, .Color = PrettyTableColorGray}, "text-sm [&_td]:py-1 [&_td]:px-2 [&_tr:hover]:!bg-neutral-200"},
      {"size and colour out of range",
       {.Size = static_cast<PrettyTableSize>(7), .Hover = true, .Color = static_cast<PrettyTableHeaderColor>(-1)},
       ""},
  };
  // The case name is printed on failure, since several of the expected strings differ only in
  // their last class.
  for (const Case& c : cases) EXPECT_EQ(prettyTableBodyClass(c.o), c.want) << c.name;
}

}  // namespace
}  // namespace vorn::webui
