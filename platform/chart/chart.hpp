// The chart renderer: bar, pie and XY line charts written as one SVG element.
//
// A chart is a plain description (a value type); `Render` turns it into the text of one complete,
// well-formed `<svg>` element, or reports why it cannot draw it. A field left at its zero value
// (or, for optional settings, left empty) takes the renderer's default, so a caller sets only
// what it cares about:
//
//   vorn::chart::BarChart c;
//   c.Title = "Weekly values";
//   c.Height = 320;
//   c.Bars = {{"Mon", 42}, {"Tue", 17}};  // {Label, Number}
//   auto svg = vorn::chart::Render(c);
//   if (svg.failed()) return fallback(svg.error());
//   use(*svg);
//
// The picture keeps its own size (its width and height in pixels, and a viewBox of the same
// size), and on a page it shrinks to the width of the box it is placed in, height following,
// but only until its smallest text is drawn at 11 CSS pixels: a narrower box should scroll
// (overflow:auto) to show the rest. It never grows past its own size. It is an image
// (role="img") named by its title, where it has one.
//
// Every text that reaches the picture (titles, labels, axis names) is escaped for XML, and
// numbers are written with "." as the decimal point whatever the process locale is. Renders
// share no mutable state, so any number of threads may render at once. The package is shared
// with the browser client: no exceptions, no RTTI, no locale-dependent formatting (numbers are
// written digit by digit; platform/text's locale-free float writer for the rare exponent form).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/error/error.hpp"

namespace vorn::chart {

// An sRGB colour; A is opacity, 255 opaque.
struct Color {
  uint8_t R = 0;
  uint8_t G = 0;
  uint8_t B = 0;
  uint8_t A = 255;

  friend bool operator==(const Color&, const Color&) = default;
};

// Space in pixels between the edge of the picture and what is drawn inside it. An empty side
// takes the default of 20 pixels.
struct Padding {
  std::optional<double> Top;
  std::optional<double> Left;
  std::optional<double> Right;
  std::optional<double> Bottom;
};

// The drawing style of a series, a bar or a slice. Empty colours and zero widths take the
// defaults of the chart kind.
struct Style {
  std::optional<Color> StrokeColor;  // lines; a series line, a bar's outline
  double StrokeWidth = 0;            // pixels
  std::optional<Color> FillColor;    // bars and slices
  std::optional<Color> DotColor;     // series dots; defaults to the line colour
  double DotWidth = 0;               // radius of a series dot in pixels; 0 draws no dots
};

// One labelled number: a bar of a bar chart, a slice of a pie chart.
struct Value {
  Value() = default;
  Value(std::string label, double number, chart::Style style = {})
      : Label(std::move(label)), Number(number), Style(std::move(style)) {}

  std::string Label;
  double Number = 0;
  chart::Style Style;  // optional per-value colours
};

// A closed interval of an axis. It must be finite and not empty (Min < Max).
struct Range {
  double Min = 0;
  double Max = 0;
};

// An axis: its name, written beside it, and its range. Without a range the renderer takes one
// from the data and widens it to round tick values.
struct Axis {
  std::string Name;
  std::optional<chart::Range> Range;
};

// A vertical bar chart: one bar per value, in order, labelled below with the value's label.
struct BarChart {
  std::string Title;
  double TitleFontSize = 0;  // default 16
  int64_t Width = 0;         // default 1024
  int64_t Height = 0;        // default 400
  Padding Background;
  Axis YAxis;               // the value axis; its automatic range always includes 0
  double BarWidth = 0;      // default 50; bars narrow when the plot area is too small
  double BarSpacing = 0;    // gap between bars, default 100
  bool HideValues = false;  // by default each bar carries its value above it
  std::vector<Value> Bars;
};

// A pie chart: one slice per value, clockwise from twelve o'clock, each in its own colour and
// labelled with its label; the labels of small neighbouring slices move apart along the rim
// rather than overlap. Slices must not be negative and must sum above zero.
struct PieChart {
  std::string Title;
  double TitleFontSize = 0;  // default 16
  int64_t Width = 0;         // default 1024
  int64_t Height = 0;        // default 400
  Padding Background;
  std::vector<Value> Values;
};

// A continuous series of an XY chart: point i is (X[i], Y[i]); both lists have equal length.
struct Series {
  std::vector<double> X;
  std::vector<double> Y;
  chart::Style Style;  // line default: width 2 in the series' palette colour; no dots
};

// An XY line chart: each series drawn as a line through its points, in order.
struct XYChart {
  std::string Title;
  double TitleFontSize = 0;  // default 16
  int64_t Width = 0;         // default 1024
  int64_t Height = 0;        // default 400
  Padding Background;
  Axis XAxis;
  Axis YAxis;
  std::vector<chart::Series> Series;
};

// The SVG text of the chart, or an error when it cannot be drawn: no values, a value that is
// not finite, a pie whose values do not sum above zero or hold a negative value, a range that
// is empty or not finite, a size or padding that leaves no room to draw in, series whose X and
// Y lists differ in length.
Result<std::string> Render(const BarChart& c);
Result<std::string> Render(const PieChart& c);
Result<std::string> Render(const XYChart& c);

}  // namespace vorn::chart
