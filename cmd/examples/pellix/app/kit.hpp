// The kit showcase: every kind of webui component in a titled section, the interactive ones
// wired to the page's signals.
#pragma once

#include <string>
#include <string_view>

#include "cmd/examples/pellix/app/deps.hpp"
#include "webui/webui.hpp"

namespace app {

// The page of "/kit". Makes nine signals, in this order: tab, accordion item, notifications
// toggle, segmented span, modal open, menu open, name, email, plan.
PageRender KitPage(Deps d);

// A card titled `title` holding `body` in a column.
vorn::vdom::Node kitSection(std::string_view title, vorn::webui::Nodes body);

// One sample table row: the name, the plan and the status node in three cells.
vorn::vdom::Node ptRow(std::string_view name, std::string_view plan, vorn::vdom::Node status);

}  // namespace app
