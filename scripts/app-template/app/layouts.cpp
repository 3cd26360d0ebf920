#include "app/layouts.hpp"

#include <utility>

#include "route/query.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

Node Link(Deps d, const std::string& href, Node child, const std::string& cls) {
  return A(Attr("class", cls), Attr("href", href), OnEvent("click", [d, href](Event& e) {
             // Without Navigate (the server's markup, or before the client runs) the browser
             // follows the link itself; so it does for a click with a modifier key or another
             // button (new tab, new window, download).
             if (!d.Navigate || !e.PlainClick()) return;
             e.PreventDefault();
             d.Navigate(href);
           }),
           std::move(child));
}

Node navItem(Deps d, const std::string& href, const std::string& label) {
  const bool active = d.Path && d.Path() == vorn::route::SplitLink(href).first;
  return Li(Link(d, href, Text(label),
                 active ? "active rounded-default px-3 py-1.5 text-sm font-medium bg-neutral-100 text-text-heading no-underline"
                        : "rounded-default px-3 py-1.5 text-sm font-medium text-text-muted hover:bg-neutral-100 no-underline"));
}

Node AppLayout(Deps d, Node content) {
  return Div(Attr("class", "min-h-screen"),
             Nav(Attr("class", "border-b border-neutral-200 bg-white"),
                 Div(Attr("class", "mx-auto flex max-w-3xl items-center gap-2 px-4 py-3"),
                     Link(d, "/", Text("@NAME@"), "text-lg font-semibold tracking-tight text-text-heading no-underline"),
                     Ul(Attr("class", "ml-auto flex items-center gap-1"), navItem(d, "/", "Home"), navItem(d, "/items", "Items")))),
             Main(Attr("class", "mx-auto max-w-3xl px-4 py-8"), std::move(content)));
}

}  // namespace app
