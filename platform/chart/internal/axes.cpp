/*
 * Measures and draws the value axes of a plot as SVG text. The room functions come first in use: a
 * caller needs their results to set the plot's edges, and the drawing functions then place grid
 * lines, labels and names around that plot. Measuring and drawing must agree on gaps, font sizes
 * and label decimals, or text would overlap or leave the picture.
 */
#include "platform/chart/internal/axes.hpp"

#include <cmath>

#include "platform/chart/internal/canvas.hpp"
#include "platform/chart/internal/svg.hpp"

namespace vorn::chart::internal {
namespace {

constexpr double kTickGap = 8;   // between a tick label and the axis line
constexpr double kNameGap = 10;  // between tick labels and the axis name

}  // namespace

// The decimals come from the step, so labels are measured exactly as drawn. With "0.5" as the
// widest label: 3 * 12 * 0.58 + 8 = 28.88.
double yAxisRoom(const Scale& s, const std::string& name) {
  double widest = 0;
  const int decimals = tickDecimals(s.step);
  for (double t : s.ticks) widest = std::fmax(widest, textWidth(tickLabelWith(t, decimals), kLabelSize));
  double room = widest + kTickGap;
  if (!name.empty()) room += kNameGap + kNameSize;
  return room;
}

double xAxisRoom(const std::string& name) {
  double room = kLabelSize + kTickGap + 4;
  if (!name.empty()) room += kNameGap + kNameSize;
  return room;
}

void drawYAxis(std::string& out, const Plot& p, const Scale& s, const std::string& name) {
  Element(out, "g").attr("font-size", kLabelSize).paint("fill", kTextColor).open();
  const int decimals = tickDecimals(s.step);
  for (double t : s.ticks) {
    const double y = p.yPos(t);
    Element(out, "line")
        .attr("x1", p.left)
        .attr("y1", y)
        .attr("x2", p.right)
        .attr("y2", y)
        .paint("stroke", kGridColor)
        .close();
    Element(out, "text")
        .attr("x", p.left - kTickGap)
        .attr("y", y)
        .attr("text-anchor", "end")
        .attr("dominant-baseline", "middle")
        .text(tickLabelWith(t, decimals));
  }
  // Written after the grid lines, so it paints over their left ends.
  Element(out, "line")
      .attr("x1", p.left)
      .attr("y1", p.top)
      .attr("x2", p.left)
      .attr("y2", p.bottom)
      .paint("stroke", kAxisColor)
      .close();
  if (!name.empty()) {
    // Taking the room off again gives the outer edge reserved for this axis. The rotated name's
    // baseline lies 0.8 of its size inside, so pass the same scale and name that were measured.
    const double x = p.left - yAxisRoom(s, name) + kNameSize * 0.8;
    const double y = (p.top + p.bottom) / 2;
    Element(out, "text")
        .attr("x", x)
        .attr("y", y)
        .attr("text-anchor", "middle")
        .attr("font-size", kNameSize)
        .attrVerbatim("transform", "rotate(-90 " + num(x) + " " + num(y) + ")")
        .text(name);
  }
  end(out, "g");
}

void drawXAxis(std::string& out, const Plot& p, const Scale& s, const std::string& name) {
  Element(out, "g").attr("font-size", kLabelSize).paint("fill", kTextColor).open();
  // Text is placed by its baseline, hence the extra 0.8 of the font size: a plot bottom of 54
  // gives 54 + 8 + 9.6 = 71.6.
  const double labelY = p.bottom + kTickGap + kLabelSize * 0.8;
  const int decimals = tickDecimals(s.step);
  for (double t : s.ticks) {
    const double x = p.xPos(t);
    Element(out, "line")
        .attr("x1", x)
        .attr("y1", p.top)
        .attr("x2", x)
        .attr("y2", p.bottom)
        .paint("stroke", kGridColor)
        .close();
    Element(out, "text").attr("x", x).attr("y", labelY).attr("text-anchor", "middle").text(tickLabelWith(t, decimals));
  }
  Element(out, "line")
      .attr("x1", p.left)
      .attr("y1", p.bottom)
      .attr("x2", p.right)
      .attr("y2", p.bottom)
      .paint("stroke", kAxisColor)
      .close();
  if (!name.empty()) {
    Element(out, "text")
        .attr("x", (p.left + p.right) / 2)
        .attr("y", labelY + kNameGap + kNameSize)
        .attr("text-anchor", "middle")
        .attr("font-size", kNameSize)
        .text(name);
  }
  end(out, "g");
}

}  // namespace vorn::chart::internal
