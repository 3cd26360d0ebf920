#include "webui/prettytable.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

std::string prettyTableBodyClass(PrettyTableOptions o) {
  return cx(lookupView(ptBodyPaddingCls(), o.Size),
            o.BorderY ? "[&_td+td]:border-l [&_td+td]:border-neutral-300" : "",
            o.Alternate ? "[&_tr:nth-child(even)]:bg-neutral-100" : "",
            o.BorderX ? "[&_tr:not(:last-child)]:border-b [&_tr:not(:last-child)]:border-neutral-300" : "",
            o.Hover ? lookupView(ptRowHoverCls(), o.Color) : std::string_view());
}

Node PrettyTable(std::vector<PrettyTableColumn> columns, PrettyTableOptions opts, Nodes children) {
  std::string container =
      cx("relative flex flex-col w-full h-full bg-white rounded-default overflow-hidden",
         opts.SurroundingBorder ? "border border-neutral-300" : "", opts.Shadow ? "shadow-sm" : "");

  Nodes headerRow;
  headerRow.reserve(columns.size());
  for (size_t i = 0; i < columns.size(); ++i) {
    PrettyTableColumn& c = columns[i];
    std::string cellClass = cx(lookupView(ptHeaderPaddingCls(), opts.Size), lookupView(ptHeaderColorCls(), opts.Color),
                               lookupView(ptPosCls(), c.DisplayPosition),
                               opts.HeaderBorderY && i > 0 ? "border-l border-l-neutral-300" : "", c.HeaderClasses);
    headerRow.push_back(El(
        "th", Attr("class", std::move(cellClass)),
        Div(Attr("class", "transition-transform duration-150 ease-in-out"),
            Div(Attr("class", cx("flex justify-between gap-2 items-center", lookupView(ptHeaderInnerPos(), c.DisplayPosition))),
                Div(Attr("class", cx("grow text-sm", lookupView(ptHeaderTextCls(), opts.Color))), Text(std::move(c.DisplayName)))))));
  }

  return Div(Attr("class", std::move(container)),
             Div(Attr("class", "overflow-x-auto w-full"),
                 El("table", Attr("class", cx("min-w-full", opts.TableLayoutAuto ? "" : "table-fixed")),
                    El("thead", Attr("class", "[&_th]:border-b [&_th]:border-neutral-300"), El("tr", std::move(headerRow))),
                    El("tbody", Attr("class", prettyTableBodyClass(opts)), std::move(children)))));
}

}  // namespace vorn::webui
