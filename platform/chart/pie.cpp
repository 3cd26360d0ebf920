// The pie chart: slices clockwise from twelve o'clock, each in the next palette colour, with
// its label outside the rim at the slice's middle angle (moved apart from its neighbours where
// they would overlap; see internal/pie_labels.hpp).
#include <cmath>
#include <vector>

#include "platform/chart/chart.hpp"
#include "platform/chart/internal/canvas.hpp"
#include "platform/chart/internal/pie_labels.hpp"
#include "platform/chart/internal/svg.hpp"
#include "platform/chart/internal/trig.hpp"

namespace vorn::chart {

using namespace internal;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kLabelGap = 8;  // between the rim and a slice label

// Colour of slice i of n: the palette in order, except that the last slice never repeats the
// colour of the first, its neighbour across twelve o'clock.
Color sliceColor(size_t i, size_t n) {
  size_t k = i % kPaletteSize;
  if (n > 1 && i == n - 1 && k == 0) k = 1 % kPaletteSize;
  return kPalette[k];
}

}  // namespace

Result<std::string> Render(const PieChart& c) {
  if (c.Values.empty()) return Error::New("chart: pie chart has no values");
  double total = 0;
  for (const Value& v : c.Values) {
    if (!std::isfinite(v.Number)) return Error::New("chart: pie value is not finite");
    if (v.Number < 0) return Error::New("chart: pie value is negative");
    total += v.Number;
  }
  if (!std::isfinite(total)) return Error::New("chart: pie values sum to more than can be drawn");
  if (!(total > 0)) return Error::New("chart: pie values do not sum above zero");
  auto canvas = makeCanvas(c.Title, c.TitleFontSize, c.Width, c.Height, c.Background);
  VORN_TRY(canvas);

  // Labels go outside the rim, so the radius leaves room for the widest one on each side; but
  // a long label must not shrink the pie to nothing, so past a quarter of the width it is cut.
  const double labelRoom = (canvas->right - canvas->left) / 4;
  double widest = 0;
  for (const Value& v : c.Values) widest = std::fmax(widest, textWidth(v.Label, kLabelSize));
  widest = std::fmin(widest, labelRoom);
  const double cx = (canvas->left + canvas->right) / 2;
  const double cy = (canvas->top + canvas->bottom) / 2;
  const double r = std::fmin((canvas->right - canvas->left) / 2 - widest - kLabelGap,
                             (canvas->bottom - canvas->top) / 2 - kLabelSize - kLabelGap);
  if (!(r >= 4)) return Error::New("chart: no room to draw: the pie would be too small");

  std::string out;
  begin(out, *canvas);
  Element(out, "g").attr("stroke", "#ffffff").attr("stroke-width", 1.5).attr("stroke-linejoin", "round").open();
  double start = 0;             // fraction of the full turn already drawn
  std::vector<double> middles;  // of the slices that have an area, and so a label
  std::vector<size_t> labelled;
  middles.reserve(c.Values.size());
  labelled.reserve(c.Values.size());
  for (size_t i = 0; i < c.Values.size(); i++) {
    const Value& v = c.Values[i];
    const double share = v.Number / total;
    if (share <= 0) continue;  // an empty slice has no area and no place for its label
    const Color fill = v.Style.FillColor.value_or(sliceColor(i, c.Values.size()));
    middles.push_back(start + share / 2);
    labelled.push_back(i);
    if (share >= 1 - 1e-12) {
      // An arc whose ends coincide draws nothing: the whole pie is a circle.
      Element(out, "circle").attr("cx", cx).attr("cy", cy).attr("r", r).paint("fill", fill).close();
      start = 1;
      continue;
    }
    const double a0 = 2 * kPi * start - kPi / 2;
    const double a1 = 2 * kPi * (start + share) - kPi / 2;
    // From the centre to the rim at a0, along the rim to a1, and back: ten numbers.
    char d[10 * kNumberRoom + 32];
    char* p = d;
    auto number = [&p](double v) { p = putNumber(p, v); };
    auto sep = [&p](std::string_view s) {
      for (char ch : s) *p++ = ch;
    };
    sep("M");
    number(cx);
    sep(" ");
    number(cy);
    sep("L");
    number(cx + r * cosine(a0));
    sep(" ");
    number(cy + r * sine(a0));
    sep("A");
    number(r);
    sep(" ");
    number(r);
    sep(share > 0.5 ? " 0 1 1 " : " 0 0 1 ");
    number(cx + r * cosine(a1));
    sep(" ");
    number(cy + r * sine(a1));
    sep("Z");
    Element(out, "path").attrVerbatim("d", std::string_view(d, static_cast<size_t>(p - d))).paint("fill", fill).close();
    start += share;
  }
  end(out, "g");

  LabelRing ring;
  ring.cx = cx;
  ring.cy = cy;
  ring.radius = r + kLabelGap;
  ring.fontSize = kLabelSize;
  ring.top = canvas->top;
  ring.bottom = canvas->bottom;
  const std::vector<PieLabel> labels = placePieLabels(middles, ring);
  Element(out, "g").attr("font-size", kLabelSize).paint("fill", kTextColor).open();
  for (size_t k = 0; k < labels.size(); k++) {
    Element(out, "text")
        .attr("x", labels[k].x)
        .attr("y", labels[k].y)
        .attr("text-anchor", labels[k].anchor)
        .text(fitText(c.Values[labelled[k]].Label, kLabelSize, widest));
  }
  end(out, "g");
  finish(out);
  return out;
}

}  // namespace vorn::chart
