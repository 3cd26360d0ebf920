#include "webui/alerts.hpp"

#include <utility>

#include "webui/general.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node Alert(std::string_view color, std::string_view header, Nodes children) {
  std::vector<Mod> mods;
  mods.push_back(Attr("class", cx("p-4 rounded-default shadow-xs border", lookupOr(alertColors(), color, "white"))));
  if (!header.empty()) mods.push_back(H3(Attr("class", "font-semibold mb-2"), Text(std::string(header))));
  mods.push_back(P(kids({Attr("class", "text-sm")}, children)));
  return Div(std::move(mods));
}

}  // namespace vorn::webui
