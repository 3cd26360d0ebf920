// The pretty table: a styled table shell that draws the header row from column descriptions
// and wraps the caller's body rows.
#pragma once

#include <string>
#include <vector>

#include "webui/general.hpp"
#include "webui/webui.hpp"

namespace vorn::webui {

// One header cell.
struct PrettyTableColumn {
  std::string DisplayName{};  // header text
  PrettyTableColumnPosition DisplayPosition = PrettyTableColLeft;
  std::string HeaderClasses{};  // extra classes for this cell
};

// Table styling; the zero value is the default look.
struct PrettyTableOptions {
  PrettyTableSize Size = PrettyTableSizeDefault;
  bool Shadow = false;             // small shadow around the container
  bool Hover = false;              // row highlight on hover, coloured by Color
  bool Alternate = false;          // even body rows shaded
  bool HeaderBorderY = false;      // rule before every header cell but the first
  bool SurroundingBorder = false;  // border around the container
  bool BorderX = false;            // rule under every body row but the last
  bool BorderY = false;            // rule between adjacent body cells
  PrettyTableHeaderColor Color = PrettyTableColorDefault;
  bool TableLayoutAuto = false;  // automatic instead of fixed table layout
};

// The tbody class for `o`.
std::string prettyTableBodyClass(PrettyTableOptions o);

// The table: container, scroller, table, the header row of `columns`, and a tbody holding the
// children (tr nodes). Values outside the enumerations contribute no classes.
Node PrettyTable(std::vector<PrettyTableColumn> columns, PrettyTableOptions opts, Nodes children = {});

}  // namespace vorn::webui
