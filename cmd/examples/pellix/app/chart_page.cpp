#include "cmd/examples/pellix/app/chart_page.hpp"

#include <random>

#include "vdom/signal.hpp"
#include "vdom/tags.hpp"
#include "webui/buttons.hpp"

namespace app {

using namespace vorn::vdom;
using namespace vorn::webui;
namespace chart = vorn::chart;

namespace {

// Goes into the page through Raw in place of an SVG, so it has to be complete markup itself.
constexpr const char* kChartError = "<p class=\"text-danger m-0\">chart error</p>";

// An empty list stays empty here; the renderer then refuses it and the error paragraph appears.
std::vector<chart::Value> chartValues(const std::vector<int64_t>& values) {
  const auto& labels = chartLabels();
  std::vector<chart::Value> out;
  out.reserve(values.size());
  for (size_t i = 0; i < values.size(); i++) {
    // The modulo keeps the index inside the seven labels: value 7 gets label 0, Mon.
    out.emplace_back(labels[i % labels.size()], static_cast<double>(values[i]));
  }
  return out;
}

template <class C>
std::string svgOrError(const C& c) {
  auto svg = chart::Render(c);
  if (svg.failed()) return kChartError;
  return std::move(*svg);
}

}  // namespace

// Built on the first call and kept for the whole run, so the returned reference stays valid.
const std::vector<std::string>& chartLabels() {
  static const std::vector<std::string> labels = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  return labels;
}

std::vector<int64_t> fixedChartData() { return {42, 17, 63, 28, 55, 9, 71}; }

std::vector<int64_t> randomValues() {
  // One generator per thread, seeded once from the system: the page sets no seed of its own,
  // and each thread's draws stay independent without a lock.
  thread_local std::mt19937_64 gen{std::random_device{}()};
  // Both bounds are inclusive; adding 5 below maps 0 to 5 and 94 to 99.
  std::uniform_int_distribution<int64_t> draw(0, 94);
  std::vector<int64_t> out;
  out.reserve(chartLabels().size());
  for (size_t i = 0; i < chartLabels().size(); i++) out.push_back(draw(gen) + 5);
  return out;
}

std::string renderSVG(const chart::BarChart& c) { return svgOrError(c); }
std::string renderSVG(const chart::PieChart& c) { return svgOrError(c); }

std::string barSVG(const std::vector<int64_t>& values) {
  // Width is left unset, so the renderer's default applies.
  chart::BarChart c;
  c.Title = "Weekly values (bar)";
  c.TitleFontSize = 15;
  c.Background.Top = 48;
  c.Background.Left = 16;
  c.Background.Right = 16;
  c.Background.Bottom = 16;
  c.Height = 320;
  c.BarWidth = 48;
  c.Bars = chartValues(values);
  return renderSVG(c);
}

std::string pieSVG(const std::vector<int64_t>& values) {
  chart::PieChart c;
  c.Title = "Share by day (pie)";
  c.TitleFontSize = 15;
  c.Background.Top = 48;
  c.Width = 320;
  c.Height = 320;
  c.Values = chartValues(values);
  return renderSVG(c);
}

// vorn:page path=/chart layout=app order=3 static
PageRender ChartPage(Deps d) {
  auto data = NewSignal<std::vector<int64_t>>(fixedChartData());
  return [data]() -> Node {
    const std::vector<int64_t> values = data->Get();
    return Div(
        Attr("class", "space-y-6"),
        Div(H2(Attr("class", "text-2xl font-semibold tracking-tight text-text-heading"),
               Text("Charts — vorn/chart SVG, rendered on the server and hydrated in the client")),
            P(Attr("class", "mt-1 text-neutral-500"),
              Text("Rendered to SVG on the server, hydrated on the client; Shuffle re-renders client-side."))),
        Button({.Color = "primary", .Text = "Shuffle data", .OnClick = [data] { data->Set(randomValues()); }}),
        // A chart keeps its text readable by scrolling in its box on a narrow screen; a box that
        // scrolls takes the keyboard's focus, so that it can be scrolled without a pointer.
        Div(Attr("class", "grid gap-4 lg:grid-cols-12"),
            Div(Attr("class", "lg:col-span-7 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto"),
                Attr("tabindex", "0"), Raw(barSVG(values))),
            Div(Attr("class", "lg:col-span-5 rounded-default border border-neutral-200 bg-white p-3 shadow-xs overflow-auto"),
                Attr("tabindex", "0"), Raw(pieSVG(values)))));
  };
}

}  // namespace app
