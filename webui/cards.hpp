// Cards: containers for a block of content.
#pragma once

#include <string_view>

#include "webui/webui.hpp"

namespace vorn::webui {

// A div with class cx(base, cls) holding the children.
Node cardDiv(std::string_view base, std::string_view cls, Nodes children);

// A white, shadowed, rounded panel that grows to fill a flex row.
Node Card(std::string_view cls, Nodes children = {});

// A bordered panel without shadow.
Node BorderCard(std::string_view cls, Nodes children = {});

// A card title: the children followed by a thin rule.
Node CardHeader(std::string_view cls, Nodes children = {});

}  // namespace vorn::webui
