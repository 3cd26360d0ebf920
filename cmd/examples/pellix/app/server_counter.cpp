#include "cmd/examples/pellix/app/server_counter.hpp"

#include <chrono>
#include <cmath>
#include <utility>

#include "cmd/examples/pellix/app/pages.hpp"
#include "platform/chart/chart.hpp"
#include "platform/text/decimal.hpp"
#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/buttons.hpp"
#include "webui/cards.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;
namespace chart = vorn::chart;

namespace {

#ifndef __wasm__
// The click times are the server's: only the server half of the component reads the clock.
int64_t nowMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
#endif  // __wasm__

}  // namespace

std::string clickChartSVG(const std::vector<clickPoint>& points) {
  if (points.empty()) {
    return "<span class=\"text-muted\">Click + / − to plot the counter over time (ms since the first click).</span>";
  }
  // Differences are taken in floating point: the points come back from the client, and two
  // arbitrary int64 times could overflow an integer subtraction.
  const double t0 = static_cast<double>(points.front().T);
  chart::Series s;
  s.X.reserve(points.size());
  s.Y.reserve(points.size());
  double lo = 0, hi = 0;
  for (const clickPoint& p : points) {
    s.X.push_back(static_cast<double>(p.T) - t0);
    s.Y.push_back(static_cast<double>(p.V));
    lo = std::fmin(lo, s.Y.back());
    hi = std::fmax(hi, s.Y.back());
  }
  const double lastX = s.X.back();
  const chart::Range xRange = lastX > 0 ? chart::Range{0, lastX} : chart::Range{0, 1};
  if (lo == hi) hi += 1;
  const chart::Color green{0, 217, 101, 255};
  s.Style.StrokeColor = green;
  s.Style.StrokeWidth = 2;
  s.Style.DotColor = green;
  s.Style.DotWidth = 4;

  chart::XYChart c;
  c.Title = "Counter over time (computed on the server)";
  c.TitleFontSize = 14;
  c.Height = 260;
  c.Background.Top = 48;
  c.Background.Left = 20;
  c.Background.Right = 20;
  c.Background.Bottom = 40;
  c.XAxis = {"ms since first click", xRange};
  c.YAxis = {"counter", chart::Range{lo, hi}};
  c.Series.push_back(std::move(s));
  auto svg = chart::Render(c);
  if (svg.failed()) return "<span class=\"text-danger\">chart error</span>";
  return std::move(*svg);
}

// The browser build gets its ServerCounter from server.gen.cpp: a caller of "POST /rsc".
#ifndef __wasm__
// vorn:server name=ServerCounter
PageRender ServerCounter() {
  auto count = NewSignal<int64_t>(0);
  auto points = NewSignal<std::vector<clickPoint>>({});
  auto bump = [count, points](int64_t delta) {
    // Clamped: the count arrives from posted state and may already sit at a limit.
    count->Set(addClamped(count->Get(), delta));
    const int64_t t = nowMillis();
    std::vector<clickPoint> next = points->Get();
    next.push_back(clickPoint{t, count->Get()});
    points->Set(std::move(next));
  };
  return [count, points, bump]() -> Node {
    return Card("", {Div(Attr("class", "flex items-center gap-2 mb-3"),
                         Span(Attr("class", "text-neutral-700"), Text("Server counter: ")),
                         Strong(Attr("class", "badge inline-flex items-center rounded-full bg-green-700 px-2.5 py-0.5 text-sm font-semibold text-white"),
                                Text(vorn::text::Decimal(count->Get()))),
                         Div(Attr("class", "ml-auto flex gap-1"),
                             Button({.Color = "secondary", .Small = true, .Text = "−", .OnClick = [bump] { bump(-1); }}),
                             Button({.Color = "green", .Small = true, .Text = "+", .OnClick = [bump] { bump(1); }}))),
                     // Scrolls on a narrow screen (the chart keeps its text readable), so it
                     // takes the keyboard's focus.
                     Div(Attr("class", "rounded-default border border-neutral-200 bg-white p-2 overflow-auto"), Attr("tabindex", "0"),
                         Raw(clickChartSVG(points->Get())))});
  };
}
#endif  // __wasm__

// vorn:page path=/server layout=app order=6
PageRender ServerPage(Deps d) {
  // Constructed outside the render function, so the signals outlive a render; inside it, each
  // render would start again from 0.
  PageRender counter = ServerCounter();
  return [counter]() -> Node {
    return Div(Attr("class", "space-y-6"),
               H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"), Text("Server component")),
               P(Attr("class", "text-neutral-500"),
                 Text("This counter runs on the server. Its state lives there; clicks round-trip and the returned "
                      "render merges into the DOM.")),
               counter());
  };
}

}  // namespace app
