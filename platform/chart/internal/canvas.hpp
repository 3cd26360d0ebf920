// The picture every chart kind draws on: its size, the box left inside padding and title,
// the start and end of the SVG element, the shared colours and text sizes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/chart/chart.hpp"
#include "platform/error/error.hpp"

namespace vorn::chart::internal {

constexpr int64_t kDefaultWidth = 1024;
constexpr int64_t kDefaultHeight = 400;
constexpr double kDefaultPadding = 20;
constexpr double kDefaultTitleSize = 16;
constexpr double kLabelSize = 12;  // tick labels, bar and slice labels
constexpr double kNameSize = 12;   // axis names
// The smallest text a page may draw a picture at, in CSS pixels: a picture shrinks with its box
// only until its smallest text is this size, and the box scrolls beyond that.
constexpr double kMinReadableText = 11;

constexpr Color kBackground{255, 255, 255, 255};
constexpr Color kTitleColor{17, 24, 39, 255};    // near black
constexpr Color kTextColor{75, 85, 99, 255};     // mid grey: labels
constexpr Color kAxisColor{156, 163, 175, 255};  // axis lines
constexpr Color kGridColor{229, 231, 235, 255};  // grid lines, faint

// Distinct colours for slices and series, in order; neighbours differ in hue.
constexpr Color kPalette[] = {
    {99, 102, 241, 255},  // indigo
    {14, 165, 233, 255},  // sky
    {16, 185, 129, 255},  // emerald
    {245, 158, 11, 255},  // amber
    {244, 63, 94, 255},   // rose
    {139, 92, 246, 255},  // violet
    {20, 184, 166, 255},  // teal
    {249, 115, 22, 255},  // orange
    {132, 204, 22, 255},  // lime
    {236, 72, 153, 255},  // pink
};
constexpr size_t kPaletteSize = sizeof kPalette / sizeof kPalette[0];

// Estimated width of `text` at `fontSize`: SVG text cannot be measured here, so layout
// reserves room by an average glyph width, counting code points rather than bytes.
double textWidth(const std::string& text, double fontSize);

// `text` cut at a code point and ended with "…" when its estimated width exceeds `width`.
std::string fitText(const std::string& text, double fontSize, double width);

struct Canvas {
  double width = 0;
  double height = 0;
  // The box inside the padding, below the title; charts draw their axes and marks in it.
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;
  std::string_view title;  // the chart's own, which outlives its render
  double titleSize = 0;
  // The narrowest a page may draw the picture: where its smallest text is kMinReadableText (its
  // own width when that text is no larger).
  double minWidth = 0;
};

// The canvas of a chart with these settings, or an error when a setting is not finite or
// negative or when the padding and the title leave no room.
Result<Canvas> makeCanvas(const std::string& title, double titleFontSize, int64_t width,
                          int64_t height, const Padding& padding);

// Writes the start of the SVG element (sized, shrinking to fit its box on a page down to
// minWidth, an image named by the title), its background and the title.
void begin(std::string& out, const Canvas& c);
// Writes the end of the SVG element.
void finish(std::string& out);

// An error unless `v` is finite and not negative.
Error checkSize(double v, const char* what);

}  // namespace vorn::chart::internal
