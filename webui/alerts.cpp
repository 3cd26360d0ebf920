#include "webui/alerts.hpp"

#include <utility>

#include "webui/general.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node Alert(std::string_view color, std::string_view header, Nodes children) {
  Mod box = Attr("class", cx("p-4 rounded-default shadow-xs border", lookupOrView(alertColors(), color, "white")));
  Node body = P(Attr("class", "text-sm"), std::move(children));
  if (header.empty()) return Div(std::move(box), std::move(body));
  return Div(std::move(box), H3(Attr("class", "font-semibold mb-2"), Text(std::string(header))), std::move(body));
}

}  // namespace vorn::webui
