#include "cmd/examples/pellix/app/layouts.hpp"

#include <utility>

#include "route/query.hpp"
#include "vdom/tags.hpp"

namespace app {

using namespace vorn::vdom;

Mod navigate(Deps d, std::string path) {
  return OnEvent("click", [d = std::move(d), path = std::move(path)](Event& e) {
    // Without Navigate (the server's Deps, or a client that has not taken over yet) the link is
    // an ordinary link: leave its default alone so the browser follows it. So is a click with
    // a modifier key or another button: new tab, new window, download are the browser's.
    if (!d.Navigate || !e.PlainClick()) return;
    e.PreventDefault();
    d.Navigate(path);
  });
}

Node navItem(Deps d, const std::string& path, const std::string& label, bool dark) {
  // A link may carry a query ("/data?page=2"): the item is active on its path whatever the query.
  const bool active = d.Path && d.Path() == vorn::route::SplitLink(path).first;
  const char* cls;
  if (dark && active) {
    cls = "active rounded-default px-3 py-1.5 text-sm font-medium bg-white/10 text-white no-underline";
  } else if (dark) {
    cls = "rounded-default px-3 py-1.5 text-sm font-medium text-neutral-300 hover:bg-white/5 hover:text-white no-underline";
  } else if (active) {
    cls = "active rounded-default px-3 py-1.5 text-sm font-medium bg-neutral-100 text-neutral-900 no-underline";
  } else {
    cls = "rounded-default px-3 py-1.5 text-sm font-medium text-neutral-600 hover:bg-neutral-100 hover:text-neutral-900 no-underline";
  }
  return Li(A(Attr("class", Borrowed{cls}), Attr("href", path), navigate(d, path), Text(label)));
}

// The brand and "Open app →" links are built directly rather than through navItem, so they look
// the same on every path.
Node PublicLayout(Deps d, Node content) {
  Node bar = Div(
      Attr("class", "mx-auto flex max-w-5xl items-center gap-2 px-4 py-3"),
      A(Attr("class", "text-lg font-semibold tracking-tight text-text-heading no-underline"),
        Attr("href", "/"), navigate(d, "/"), Text("orvik")),
      Ul(Attr("class", "ml-auto flex items-center gap-1"),
         navItem(d, "/", "Home", false),
         navItem(d, "/about", "About", false),
         Li(Attr("class", "ml-2"),
            A(Attr("class", "inline-flex items-center gap-1 rounded-default bg-primary px-3 py-1.5 text-sm font-medium text-white no-underline hover:bg-primary-hover"),
              Attr("href", "/chart"), navigate(d, "/chart"), Text("Open app →")))));
  return Div(
      Nav(Attr("class", "site-nav sticky top-0 z-10 border-b border-neutral-200 bg-white"), bar),
      Main(Attr("class", "mx-auto max-w-5xl px-4 py-8"),
           std::move(content),
           Footer(Attr("class", "mt-12 border-t border-neutral-200 pt-4 text-sm text-neutral-400"),
                  Text("orvik — these components are compiled to WebAssembly and run in your browser."))));
}

// The brand link and the Chart item share the target "/chart", but just the item takes the active
// look there.
Node AppLayout(Deps d, Node content) {
  Node bar = Div(
      Attr("class", "mx-auto flex max-w-5xl items-center gap-2 px-4 py-3"),
      A(Attr("class", "text-lg font-semibold tracking-tight text-text-on-dark no-underline"),
        Attr("href", "/chart"), navigate(d, "/chart"), Text("orvik · app")),
      Ul(Attr("class", "ml-4 flex items-center gap-1"),
         navItem(d, "/chart", "Chart", true),
         navItem(d, "/server", "Server", true),
         navItem(d, "/data", "Data", true),
         navItem(d, "/kit", "UI Kit", true)),
      Ul(Attr("class", "ml-auto flex items-center"), navItem(d, "/", "Home", true)));
  return Div(Attr("class", "min-h-screen"),
             Nav(Attr("class", "app-nav border-b border-neutral-800 bg-neutral-900"), bar),
             Main(Attr("class", "mx-auto max-w-5xl px-4 py-8"), std::move(content)));
}

}  // namespace app
