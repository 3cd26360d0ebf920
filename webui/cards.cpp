/*
 * Builds card containers as divs whose class is a fixed base followed by the caller's classes.
 * Card and BorderCard only choose the base for cardDiv; CardHeader builds its own div because its
 * rule must come after the children.
 */
#include "webui/cards.hpp"
#include "webui/internal/class_text.hpp"

#include <utility>

namespace vorn::webui {

using namespace vorn::vdom;

Node cardDiv(std::string_view base, std::string_view cls, Nodes children) {
  return Div(Attr("class", internal::classes(base, cls).borrowed()), std::move(children));
}

Node Card(std::string_view cls, Nodes children) {
  return cardDiv("ui-card bg-white shadow-sm rounded-default w-full p-5 flex-1", cls, std::move(children));
}

Node BorderCard(std::string_view cls, Nodes children) {
  return cardDiv("border border-neutral-300 rounded-default p-5 w-full", cls, std::move(children));
}

Node CardHeader(std::string_view cls, Nodes children) {
  return Div(Attr("class", internal::classes("text-xl tracking-tight text-black mb-5", cls).borrowed()), std::move(children),
             El("hr", Attr("class", "text-neutral-200 mt-1 mb-3")));
}

}  // namespace vorn::webui
