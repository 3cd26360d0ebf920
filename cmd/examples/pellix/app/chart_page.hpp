// The chart page: one week of numbers drawn as a bar chart and a pie chart, with a button that
// replaces the numbers with random ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cmd/examples/pellix/app/deps.hpp"
#include "platform/chart/chart.hpp"

namespace app {

// The page of "/chart". Makes one signal: the list of values, starting at fixedChartData().
PageRender ChartPage(Deps d);

// The weekday labels, Mon to Sun; value i carries label i modulo 7.
const std::vector<std::string>& chartLabels();

// A new list holding 42, 17, 63, 28, 55, 9, 71.
std::vector<int64_t> fixedChartData();

// A new list of seven values, each uniformly from 5 to 99 inclusive.
std::vector<int64_t> randomValues();

// The SVG text of the bar chart ("Weekly values (bar)", 1024 x 320) and the pie chart ("Share by
// day (pie)", 320 x 320) of `values`, or the chart error paragraph.
std::string barSVG(const std::vector<int64_t>& values);
std::string pieSVG(const std::vector<int64_t>& values);

// The chart's SVG text; when the renderer cannot draw it, exactly
// <p class="text-danger m-0">chart error</p> (the reason is dropped).
std::string renderSVG(const vorn::chart::BarChart& c);
std::string renderSVG(const vorn::chart::PieChart& c);

}  // namespace app
