// The bar chart: a value axis at the left, one bar per value from the zero line, the value
// above each bar and the label below the plot.
#include <cmath>

#include "platform/chart/chart.hpp"
#include "platform/chart/internal/axes.hpp"
#include "platform/chart/internal/canvas.hpp"
#include "platform/chart/internal/svg.hpp"

namespace vorn::chart {

using namespace internal;

namespace {

constexpr double kDefaultBarWidth = 50;
constexpr double kDefaultBarSpacing = 100;
constexpr double kValueGap = 6;  // between a bar's end and its value label

}  // namespace

Result<std::string> Render(const BarChart& c) {
  if (c.Bars.empty()) return Error::New("chart: bar chart has no values");
  double lo = 0, hi = 0;  // the automatic range always holds the zero line
  for (const Value& v : c.Bars) {
    if (!std::isfinite(v.Number)) return Error::New("chart: bar value is not finite");
    lo = std::fmin(lo, v.Number);
    hi = std::fmax(hi, v.Number);
  }
  VORN_TRY(checkSize(c.BarWidth, "bar width"));
  VORN_TRY(checkSize(c.BarSpacing, "bar spacing"));
  auto canvas = makeCanvas(c.Title, c.TitleFontSize, c.Width, c.Height, c.Background);
  VORN_TRY(canvas);

  Plot p;
  p.top = canvas->top + (c.HideValues ? 0 : kLabelSize + kValueGap);
  p.bottom = canvas->bottom - xAxisRoom("");
  if (!(p.bottom > p.top)) return Error::New("chart: no room to draw: the picture is too low");
  const int budget = tickBudget(p.bottom - p.top, 28);
  auto scale = c.YAxis.Range ? fixedScale(*c.YAxis.Range, budget, "y axis") : autoScale(lo, hi, budget);
  VORN_TRY(scale);
  p.y = scale->range;
  p.left = canvas->left + yAxisRoom(*scale, c.YAxis.Name);
  p.right = canvas->right;
  if (!(p.right > p.left)) return Error::New("chart: no room to draw: the picture is too narrow");

  // Bars and gaps keep their proportions; when they do not fit the plot's width they shrink
  // together, and what is left over is shared out on both sides so the row sits centred.
  const double n = static_cast<double>(c.Bars.size());
  double barWidth = c.BarWidth == 0 ? kDefaultBarWidth : c.BarWidth;
  double spacing = c.BarSpacing == 0 ? kDefaultBarSpacing : c.BarSpacing;
  const double margin = std::fmin(spacing / 2, 24);
  const double needed = n * barWidth + (n - 1) * spacing + 2 * margin;
  const double width = p.right - p.left;
  double scaleDown = needed > width ? width / needed : 1;
  barWidth *= scaleDown;
  spacing *= scaleDown;
  const double used = n * barWidth + (n - 1) * spacing;
  const double x0 = p.left + (width - used) / 2;

  // Bars start at zero, or at the range's nearer end when zero lies outside a fixed range.
  const double base = std::fmin(std::fmax(0.0, p.y.Min), p.y.Max);
  const double baseY = p.yPos(base);

  std::string out;
  begin(out, *canvas);
  drawYAxis(out, p, *scale, c.YAxis.Name);
  Element(out, "g").attr("font-size", kLabelSize).paint("fill", kTextColor).open();
  for (size_t i = 0; i < c.Bars.size(); i++) {
    const Value& v = c.Bars[i];
    const double x = x0 + static_cast<double>(i) * (barWidth + spacing);
    const double clamped = std::fmin(std::fmax(v.Number, p.y.Min), p.y.Max);
    const double y = p.yPos(clamped);
    const double top = std::fmin(y, baseY);
    Element bar(out, "rect");
    bar.attr("x", x).attr("y", top).attr("width", barWidth).attr("height", std::fabs(baseY - y));
    bar.paint("fill", v.Style.FillColor.value_or(kPalette[0]));
    if (v.Style.StrokeColor) {
      bar.paint("stroke", *v.Style.StrokeColor);
      bar.attr("stroke-width", v.Style.StrokeWidth == 0 ? 1 : v.Style.StrokeWidth);
    }
    bar.close();
    const double mid = x + barWidth / 2;
    if (!c.HideValues) {
      // A bar that goes down carries its value below its end.
      const bool down = v.Number < base;
      Element(out, "text")
          .attr("x", mid)
          .attr("y", down ? y + kValueGap + kLabelSize * 0.8 : y - kValueGap)
          .attr("text-anchor", "middle")
          .paint("fill", kTitleColor)
          .text(valueLabel(v.Number));
    }
    Element(out, "text")
        .attr("x", mid)
        .attr("y", p.bottom + 8 + kLabelSize * 0.8)
        .attr("text-anchor", "middle")
        .text(fitText(v.Label, kLabelSize, barWidth + spacing * 0.9));
  }
  end(out, "g");
  Element(out, "line")
      .attr("x1", p.left)
      .attr("y1", baseY)
      .attr("x2", p.right)
      .attr("y2", baseY)
      .paint("stroke", kAxisColor)
      .close();
  finish(out);
  return out;
}

}  // namespace vorn::chart
