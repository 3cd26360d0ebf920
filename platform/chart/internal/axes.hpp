// The plot area of the bar and XY charts and the axes drawn around it.
#pragma once

#include <string>

#include "platform/chart/internal/scale.hpp"

namespace vorn::chart::internal {

// A rectangle of the picture and the data ranges that map onto it (y grows upwards).
struct Plot {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  Range x{0, 1};
  Range y{0, 1};

  double xPos(double v) const { return left + (v - x.Min) / (x.Max - x.Min) * (right - left); }
  double yPos(double v) const { return bottom - (v - y.Min) / (y.Max - y.Min) * (bottom - top); }
};

// Width the y axis needs left of the plot: its tick labels, and its name when it has one.
double yAxisRoom(const Scale& s, const std::string& name);
// Height the x axis needs below the plot: one line of labels, and its name when it has one.
double xAxisRoom(const std::string& name);

// A vertical value axis at the plot's left edge: a faint grid line and a label per tick, the
// axis line, and the name written upwards beside the labels.
void drawYAxis(std::string& out, const Plot& p, const Scale& s, const std::string& name);
// A horizontal value axis at the plot's bottom edge, drawn the same way.
void drawXAxis(std::string& out, const Plot& p, const Scale& s, const std::string& name);

}  // namespace vorn::chart::internal
