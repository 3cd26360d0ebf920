// Alerts: a bordered, tinted message box with an optional heading.
#pragma once

#include <string_view>

#include "webui/webui.hpp"

namespace vorn::webui {

// A box tinted by `color` (a key of alertColors; else "white"), with an h3 of `header` when it
// is not empty, and the children in a paragraph.
Node Alert(std::string_view color, std::string_view header, Nodes children = {});

}  // namespace vorn::webui
