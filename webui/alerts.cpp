/*
 * Builds a tinted box around one text paragraph and puts a heading above it when there is a
 * header.
 */
#include "webui/alerts.hpp"

#include <utility>

#include "webui/general.hpp"
#include "webui/internal/class_text.hpp"

namespace vorn::webui {

using namespace vorn::vdom;

Node Alert(std::string_view color, std::string_view header, Nodes children) {
  const internal::classText boxClass =
      internal::classes("p-4 rounded-default shadow-xs border", lookupOrView(alertColors(), color, "white"));
  Mod box = Attr("class", boxClass.borrowed());
  Node body = P(Attr("class", "text-sm"), std::move(children));
  // Returns early because an empty header would otherwise leave an empty h3, with its margin,
  // above the body.
  if (header.empty()) return Div(std::move(box), std::move(body));
  return Div(std::move(box), H3(Attr("class", "font-semibold mb-2"), Text(header)), std::move(body));
}

}  // namespace vorn::webui
