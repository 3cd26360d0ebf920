// The tab group: a strip of tab buttons with optional inline panels. The active index is the
// caller's; a click reports the tab's index back through OnTabChange.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "webui/webui.hpp"

namespace vorn::webui {

// One tab.
struct TabItem {
  std::string Title{};
  int64_t Badge = 0;  // a count beside the title when > 0
  Node Content{};     // the tab's panel; may be nullptr
};

// Options of TabGroup; the zero value of every field is the default.
struct TabGroupProps {
  std::vector<TabItem> Items{};
  int64_t ActiveIndex = 0;                  // any index outside Items leaves no tab active
  vdom::Func<void(int64_t)> OnTabChange{};  // called with the clicked tab's index; optional
  Node Actions{};                           // optional node at the right end of the strip
  std::string Class{};                      // extra root classes; "ui-tabs" / "page-tabs" act as markers
  bool Fill = false;                        // fill the container as a flexible column
  std::optional<bool> Stretch{};            // unset: tabs stretch exactly when there are no Actions
  bool PageTabs = false;                    // page-level tabs
};

// The strip and, when any item has Content, one panel per such item (inactive ones hidden by
// class).
Node TabGroup(TabGroupProps p);

}  // namespace vorn::webui
