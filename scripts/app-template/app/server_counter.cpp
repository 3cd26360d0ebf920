#include "app/server_counter.hpp"

#include <cstdint>
#include <string>

#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

// Server builds only: the browser's ServerCounter comes from server.gen.cpp.
#ifndef __wasm__
// vorn:server name=ServerCounter
PageRender ServerCounter() {
  auto count = NewSignal<int64_t>(0);
  return [count]() -> Node {
    return Card("", {Div(Attr("class", "server-counter flex items-center gap-3"),
                         Span(Attr("class", "text-text-body"), Text("Counted on the server: ")),
                         Strong(Attr("class", "badge rounded-full bg-green-700 px-2.5 py-0.5 text-sm font-semibold text-white"),
                                Text(std::to_string(count->Get()))),
                         Button({.Color = "green", .Small = true, .Text = "+", .Class = "ml-auto", .OnClick = [count] {
                                   // The count comes back from the browser: it may sit at the limit.
                                   if (count->Get() < INT64_MAX) count->Set(count->Get() + 1);
                                 }}))});
  };
}
#endif  // __wasm__

}  // namespace app
