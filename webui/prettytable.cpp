#include "webui/prettytable.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

std::string prettyTableBodyClass(PrettyTableOptions o) {
  return cx(lookup(ptBodyPaddingCls(), o.Size),
            o.BorderY ? "[&_td+td]:border-l [&_td+td]:border-neutral-300" : "",
            o.Alternate ? "[&_tr:nth-child(even)]:bg-neutral-100" : "",
            o.BorderX ? "[&_tr:not(:last-child)]:border-b [&_tr:not(:last-child)]:border-neutral-300" : "",
            o.Hover ? lookup(ptRowHoverCls(), o.Color) : std::string());
}

Node PrettyTable(std::vector<PrettyTableColumn> columns, PrettyTableOptions opts, Nodes children) {
  std::string container = "relative flex flex-col w-full h-full bg-white rounded-default overflow-hidden";
  if (opts.SurroundingBorder) container = cx(container, "border border-neutral-300");
  if (opts.Shadow) container = cx(container, "shadow-sm");

  std::vector<Mod> headerRow;
  for (size_t i = 0; i < columns.size(); ++i) {
    const PrettyTableColumn& c = columns[i];
    std::string cellClass = cx(lookup(ptHeaderPaddingCls(), opts.Size), lookup(ptHeaderColorCls(), opts.Color),
                               lookup(ptPosCls(), c.DisplayPosition),
                               opts.HeaderBorderY && i > 0 ? "border-l border-l-neutral-300" : "", c.HeaderClasses);
    headerRow.push_back(El(
        "th", Attr("class", cellClass),
        Div(Attr("class", "transition-transform duration-150 ease-in-out"),
            Div(Attr("class", cx("flex justify-between gap-2 items-center", lookup(ptHeaderInnerPos(), c.DisplayPosition))),
                Div(Attr("class", cx("grow text-sm", lookup(ptHeaderTextCls(), opts.Color))), Text(c.DisplayName))))));
  }

  return Div(Attr("class", container),
             Div(Attr("class", "overflow-x-auto w-full"),
                 El("table", Attr("class", cx("min-w-full", opts.TableLayoutAuto ? "" : "table-fixed")),
                    El("thead", Attr("class", "[&_th]:border-b [&_th]:border-neutral-300"), El("tr", std::move(headerRow))),
                    El("tbody", kids({Attr("class", prettyTableBodyClass(opts))}, children)))));
}

}  // namespace vorn::webui
