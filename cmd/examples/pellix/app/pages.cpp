/*
 * Builds the home and about pages as functions that return a draw closure. HomePage creates its
 * signals up front and the closure reads them on each draw, so state outlives any single tree. A
 * counter button updates its signal, and the next draw shows the new count and a total computed
 * from both. Additions go through addClamped, so counts and total stop at the int64_t limits.
 * AboutPage keeps no state.
 */
#include "cmd/examples/pellix/app/pages.hpp"

#include <limits>
#include <utility>

#include "platform/text/decimal.hpp"
#include "vdom/tags.hpp"
#include "webui/alerts.hpp"
#include "webui/badges.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"
#include "webui/toggleswitch.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;

// Adds and saturates instead of overflowing, which for signed integers is undefined behaviour in
// C++. The builtin reports overflow without causing it: the maximum plus 1 stays the maximum, and
// the minimum plus -1 stays the minimum.
int64_t addClamped(int64_t a, int64_t b) {
  int64_t sum;
  if (!__builtin_add_overflow(a, b, &sum)) return sum;
  // Overflow needs both operands to have the same sign, so the sign of b alone tells which limit
  // was crossed; b equal to 0 cannot get here.
  return b > 0 ? std::numeric_limits<int64_t>::max() : std::numeric_limits<int64_t>::min();
}

// Draws the count as it is at the time of the call. The button handlers hold their own shared
// pointer to the signal, and compute from the number Update passes them rather than from the drawn
// `value`, which may be out of date by the time of a click.
Node Counter(const std::string& label, std::shared_ptr<Signal<int64_t>> count) {
  const int64_t value = count->Get();
  return Div(
      Attr("class", "counter flex items-center gap-3 rounded-default border border-neutral-200 bg-white px-4 py-3 shadow-xs"),
      Span(Attr("class", "font-medium text-neutral-700"), Text(label + ": ")),
      Strong(Attr("class", "badge inline-flex min-w-8 items-center justify-center rounded-full bg-primary px-2.5 py-0.5 text-sm font-semibold text-white"),
             Text(vorn::text::Decimal(value))),
      Div(Attr("class", "ml-auto flex gap-1"),
          Button({.Color = "secondary", .Small = true, .Text = "−", .OnClick = [count] { count->Update([](int64_t n) { return addClamped(n, -1); }); }}),
          Button({.Color = "primary", .Small = true, .Text = "+", .OnClick = [count] { count->Update([](int64_t n) { return addClamped(n, 1); }); }})));
}

// vorn:page path=/ layout=public order=1 static
PageRender HomePage(Deps d) {
  // Creation order matters when a page is built under a collector, whose snapshot lists signals in
  // that order: a new home page gives 0, 0, false.
  auto a = NewSignal<int64_t>(0);
  auto b = NewSignal<int64_t>(0);
  auto dark = NewSignal<bool>(false);
  // Captures the shared pointers by copy, so the signals live on after HomePage returns; capturing
  // by reference would leave them dangling.
  return [a, b, dark]() -> Node {
    Node sampler = Div(Attr("class", "flex flex-wrap items-center gap-2"),
                       Button({.Color = "primary", .Text = "Primary"}),
                       Button({.Color = "green", .Text = "Green"}),
                       Button({.Color = "red", .Outline = true, .Text = "Danger"}),
                       Button({.Color = "neutral", .Small = true, .Icon = "check", .Text = "Small"}),
                       Badge({.Color = "green"}, {Text("active")}),
                       Badge({.Color = "amber", .Pill = true}, {Text("pending")}));
    // The switch shows the signal's value and writes the new one back through its callback.
    // Nothing else on the page reads `dark`, so flipping it changes only the switch.
    Node toggle = ToggleSwitch(
        dark->Get(), [dark](bool on) { dark->Set(on); }, "Dark mode",
        "Just a demo toggle", false, "");
    // The total is recomputed at each draw, not stored, so it cannot drift from the counters: 3
    // apples and 4 bananas give 7.
    return Div(
        Attr("class", "space-y-8"),
        Div(H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"),
               Text("Home — component composition")),
            P(Attr("class", "mt-1 text-neutral-500"),
              Text("Two counters; the total is derived across them. Server-rendered, then hydrated."))),
        Div(Attr("class", "grid gap-3 sm:grid-cols-2"), Counter("Apples", a), Counter("Bananas", b)),
        Alert("blue", "",
              {Span(Text("Combined total: ")),
               Strong(Attr("class", "font-semibold"), Text(vorn::text::Decimal(addClamped(a->Get(), b->Get()))))}),
        Card("", {CardHeader("", {Text("webui kit")}), sampler, Div(Attr("class", "mt-4"), toggle)}));
  };
}

// vorn:page path=/about layout=public order=2 static
PageRender AboutPage(Deps d) {
  // Captures nothing, so each draw gives the same markup.
  return []() -> Node {
    return Div(
        Attr("class", "space-y-6"),
        H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("About")),
        Card("", {P(Attr("class", "text-neutral-600 leading-relaxed"),
                    Text("Components are standalone functions, and calling a server component looks just "
                         "like calling a client component: a directive comment on the component and a "
                         "build-time code generator wire up the call to the server and back. Static routes "
                         "like this one are rendered on the server; the other routes render in the client. "
                         "The UI kit (vorn/webui) is styled entirely with utility classes."))}),
        Alert("green", "Neutral + isomorphic",
              {Text("This page's markup was rendered on the server and hydrated in the client from the same "
                    "page code.")}));
  };
}

}  // namespace app
