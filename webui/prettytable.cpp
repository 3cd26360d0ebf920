/*
 * Turns column descriptions and style options into a table in which the header cells are built
 * here and the body rows come from the caller. Each option selects a class or an empty string, and
 * joining drops the empty ones. Body styling sits on the tbody as descendant selectors, so the
 * caller's rows need no classes of their own.
 */
#include "webui/prettytable.hpp"
#include "webui/internal/class_text.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

namespace {

// Returned straight from the call, which builds it in the caller's storage: classText cannot be
// copied, since its view may point into its own buffer.
internal::classText bodyClass(const PrettyTableOptions& o) {
  // Color matters here only when Hover is set.
  return internal::classes(lookupView(ptBodyPaddingCls(), o.Size),
                           o.BorderY ? "[&_td+td]:border-l [&_td+td]:border-neutral-300" : "",
                           o.Alternate ? "[&_tr:nth-child(even)]:bg-neutral-100" : "",
                           o.BorderX ? "[&_tr:not(:last-child)]:border-b [&_tr:not(:last-child)]:border-neutral-300" : "",
                           o.Hover ? lookupView(ptRowHoverCls(), o.Color) : std::string_view());
}

}  // namespace

std::string prettyTableBodyClass(PrettyTableOptions o) { return bodyClass(o).str(); }

Node PrettyTable(std::vector<PrettyTableColumn> columns, PrettyTableOptions opts, Nodes children) {
  // Kept in a named local because its text is borrowed only in the return statement, after the
  // header loop.
  const internal::classText container = internal::classes("relative flex flex-col w-full h-full bg-white rounded-default overflow-hidden",
                                                          opts.SurroundingBorder ? "border border-neutral-300" : "", opts.Shadow ? "shadow-sm" : "");

  Nodes headerRow;
  headerRow.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    // Not const, so that the name can be moved out below; columns was taken by value.
    PrettyTableColumn& c = columns[i];
    // With HeaderBorderY and three columns, the second and third cells get the rule.
    const internal::classText cellClass = internal::classes(lookupView(ptHeaderPaddingCls(), opts.Size), lookupView(ptHeaderColorCls(), opts.Color),
                                                            lookupView(ptPosCls(), c.DisplayPosition),
                                                            opts.HeaderBorderY && i > 0 ? "border-l border-l-neutral-300" : "", c.HeaderClasses);
    headerRow.push_back(El(
        "th", Attr("class", cellClass.borrowed()),
        Div(Attr("class", "transition-transform duration-150 ease-in-out"),
            Div(Attr("class", internal::classes("flex justify-between gap-2 items-center",
                                                lookupView(ptHeaderInnerPos(), c.DisplayPosition))
                                  .borrowed()),
                Div(Attr("class", internal::classes("grow text-sm", lookupView(ptHeaderTextCls(), opts.Color)).borrowed()),
                    Text(std::move(c.DisplayName)))))));
  }

  // The temporary from bodyClass lives until this whole expression ends, so its borrowed text is
  // still there when the tbody is built.
  return Div(Attr("class", container.borrowed()),
             Div(Attr("class", "overflow-x-auto w-full"),
                 El("table", Attr("class", Borrowed{opts.TableLayoutAuto ? "min-w-full" : "min-w-full table-fixed"}),
                    El("thead", Attr("class", "[&_th]:border-b [&_th]:border-neutral-300"), El("tr", std::move(headerRow))),
                    El("tbody", Attr("class", bodyClass(opts).borrowed()), std::move(children)))));
}

}  // namespace vorn::webui
