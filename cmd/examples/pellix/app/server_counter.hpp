// The server page and its server component: a counter whose state lives on the server and whose
// clicks are plotted as a line chart drawn there.
#pragma once

#include <cstdint>
#include <string>
#include <tuple>
#include <vector>

#include "cmd/examples/pellix/app/deps.hpp"
#include "platform/record/record.hpp"

namespace app {

// One recorded click: when, and the count after it.
struct clickPoint {
  int64_t T = 0;  // wall-clock time in Unix milliseconds
  int64_t V = 0;  // the counter's value after the click

  static constexpr const char* vornName = "clickPoint";
  static constexpr auto vornFields() {
    return std::make_tuple(vorn::record::F("T", &clickPoint::T), vorn::record::F("V", &clickPoint::V));
  }
  friend bool operator==(const clickPoint&, const clickPoint&) = default;
};

// The page of "/server": a heading, a sentence and the counter.
PageRender ServerPage(Deps d);

// The server component registered as "ServerCounter": makes its two signals (the count, then
// the list of click points) and returns its render function. Each click on "−" or "+" changes
// the count by one and records a point.
PageRender ServerCounter();

// The line chart of `points` (milliseconds since the first click against the count) as SVG
// text; a short placeholder when there are no points, and
// <span class="text-danger">chart error</span> when the chart cannot be drawn.
std::string clickChartSVG(const std::vector<clickPoint>& points);

}  // namespace app
