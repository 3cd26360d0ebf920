// The XY line chart: two value axes, and each series as a line through its points, with
// optional dots on the points.
#include <cmath>

#include "platform/chart/chart.hpp"
#include "platform/chart/internal/axes.hpp"
#include "platform/chart/internal/canvas.hpp"
#include "platform/chart/internal/svg.hpp"

namespace vorn::chart {

using namespace internal;

namespace {

// Replaces a StrokeWidth of 0, which therefore means "not set" and cannot be used to hide a line.
constexpr double kDefaultLineWidth = 2;
constexpr double kRightRoom = 12;  // half of the last x tick label hangs past the plot

}  // namespace

// Checks all the input first, then lays out the plot, then draws. The y scale has to come before
// the x scale: the room its labels take fixes the plot's left edge, and the remaining width
// decides how many x ticks fit.
Result<std::string> Render(const XYChart& c) {
  // Inverted infinities let the first point replace all four bounds. With no points they would
  // stay infinite, so the count is checked before any scale is built.
  double xlo = INFINITY, xhi = -INFINITY, ylo = INFINITY, yhi = -INFINITY;
  size_t points = 0;
  for (const Series& s : c.Series) {
    if (s.X.size() != s.Y.size()) return Error::New("chart: series X and Y lists differ in length");
    for (size_t i = 0; i < s.X.size(); i++) {
      // Must precede the bounds update, since fmin and fmax ignore a NaN and would let it pass
      // unnoticed.
      if (!std::isfinite(s.X[i]) || !std::isfinite(s.Y[i])) {
        return Error::New("chart: series value is not finite");
      }
      xlo = std::fmin(xlo, s.X[i]), xhi = std::fmax(xhi, s.X[i]);
      ylo = std::fmin(ylo, s.Y[i]), yhi = std::fmax(yhi, s.Y[i]);
    }
    points += s.X.size();
    VORN_TRY(checkSize(s.Style.StrokeWidth, "line width"));
    VORN_TRY(checkSize(s.Style.DotWidth, "dot width"));
  }
  if (points == 0) return Error::New("chart: XY chart has no values");
  auto canvas = makeCanvas(c.Title, c.TitleFontSize, c.Width, c.Height, c.Background);
  // Has to come before the first use of canvas, because a failed Result holds no value to read.
  VORN_TRY(canvas);

  Plot p;
  p.top = canvas->top;
  p.bottom = canvas->bottom - xAxisRoom(c.XAxis.Name);
  if (!(p.bottom > p.top)) return Error::New("chart: no room to draw: the picture is too low");
  const int yBudget = tickBudget(p.bottom - p.top, 28);
  auto yScale = c.YAxis.Range ? fixedScale(*c.YAxis.Range, yBudget, "y axis") : autoScale(ylo, yhi, yBudget);
  VORN_TRY(yScale);
  p.left = canvas->left + yAxisRoom(*yScale, c.YAxis.Name);
  p.right = canvas->right - kRightRoom;
  if (!(p.right > p.left)) return Error::New("chart: no room to draw: the picture is too narrow");
  const int xBudget = tickBudget(p.right - p.left, 80);
  auto xScale = c.XAxis.Range ? fixedScale(*c.XAxis.Range, xBudget, "x axis") : autoScale(xlo, xhi, xBudget);
  VORN_TRY(xScale);
  p.x = xScale->range;
  p.y = yScale->range;

  std::string out;
  begin(out, *canvas);
  drawYAxis(out, p, *yScale, c.YAxis.Name);
  drawXAxis(out, p, *xScale, c.XAxis.Name);
  // The index counts empty series too, so skipping one does not shift colours: if series 0 is
  // empty, series 1 still gets kPalette[1].
  for (size_t k = 0; k < c.Series.size(); k++) {
    const Series& s = c.Series[k];
    if (s.X.empty()) continue;
    const Color line = s.Style.StrokeColor.value_or(kPalette[k % kPaletteSize]);
    // Builds "x,y x,y" from formatted numbers and separators only, which is what allows it to be
    // written unescaped below.
    std::string pts;
    for (size_t i = 0; i < s.X.size(); i++) {
      if (i > 0) pts += ' ';
      appendNum(pts, p.xPos(s.X[i]));
      pts += ',';
      appendNum(pts, p.yPos(s.Y[i]));
    }
    Element(out, "polyline")
        .attrVerbatim("points", pts)
        .attr("fill", "none")
        .paint("stroke", line)
        .attr("stroke-width", s.Style.StrokeWidth == 0 ? kDefaultLineWidth : s.Style.StrokeWidth)
        .attr("stroke-linejoin", "round")
        .attr("stroke-linecap", "round")
        .close();
    // Dots follow their own line so that they lie on top of it, and the group states their shared
    // fill once.
    if (s.Style.DotWidth > 0) {
      Element(out, "g").paint("fill", s.Style.DotColor.value_or(line)).open();
      for (size_t i = 0; i < s.X.size(); i++) {
        Element(out, "circle")
            .attr("cx", p.xPos(s.X[i]))
            .attr("cy", p.yPos(s.Y[i]))
            .attr("r", s.Style.DotWidth)
            .close();
      }
      end(out, "g");
    }
  }
  finish(out);
  return out;
}

}  // namespace vorn::chart
