// The home page: a counter kept in the browser, and a counter kept by a server component.
#include <cstdint>
#include <string>

#include "app/deps.hpp"
#include "app/server_counter.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

// `static`: the server renders this page to HTML, and the browser client takes it over.
// vorn:page path=/ layout=app order=1 static
PageRender HomePage(Deps d) {
  // A signal's value survives a hot swap: edit this file while the page is open and the count
  // stays.
  auto count = NewSignal<int64_t>(0);
  PageRender serverCounter = ServerCounter();
  return [count, serverCounter]() -> Node {
    return Div(Attr("class", "space-y-6"),
               H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("Hello from @NAME@")),
               Card("", {Div(Attr("class", "counter flex items-center gap-3"),
                             Span(Attr("class", "text-text-body"), Text("Clicked in the browser: ")),
                             Strong(Attr("class", "badge rounded-full bg-primary px-2.5 py-0.5 text-sm font-semibold text-white"),
                                    Text(std::to_string(count->Get()))),
                             Button({.Color = "primary", .Small = true, .Text = "+", .Class = "ml-auto", .OnClick = [count] { count->Set(count->Get() + 1); }}))}),
               serverCounter());
  };
}

}  // namespace app
