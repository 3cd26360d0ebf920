#include "platform/chart/internal/pie_labels.hpp"

#include <algorithm>
#include <cmath>

#include "platform/chart/internal/trig.hpp"

namespace vorn::chart::internal {

namespace {

constexpr double kPi = 3.14159265358979323846;

// The middle of a line of text lies this many font sizes above its baseline.
constexpr double kMiddleAboveBaseline = 0.35;
// Half a line's height, in font sizes: how far text reaches above and below its middle.
constexpr double kHalfText = 0.6;

struct slot {
  size_t index;  // into the caller's list
  double ideal;  // the middle of the text where the slice's angle puts it
  double y;      // where it goes
};

// A run of labels stacked one `step` apart, the first one's middle at `start`.
struct group {
  size_t first;
  size_t count;
  double start;
};

// Spreads the middles of one side's labels, sorted top to bottom, at least `step` apart within
// [lo, hi]: each group of labels that would overlap is centred on its labels' ideal middles,
// and merged with the group above when it then reaches into it.
void spread(std::vector<slot>& side, double lo, double hi, double step) {
  std::vector<group> groups;
  auto placeGroup = [&](group& g) {
    double sum = 0;
    for (size_t k = g.first; k < g.first + g.count; k++) sum += side[k].ideal;
    const double span = static_cast<double>(g.count - 1) * step;
    g.start = std::fmax(lo, std::fmin(sum / static_cast<double>(g.count) - span / 2, hi - span));
  };
  for (size_t k = 0; k < side.size(); k++) {
    groups.push_back({k, 1, 0});
    placeGroup(groups.back());
    while (groups.size() > 1) {
      group& above = groups[groups.size() - 2];
      const group& below = groups.back();
      if (below.start >= above.start + static_cast<double>(above.count) * step - 1e-9) break;
      above.count += below.count;
      groups.pop_back();
      placeGroup(groups.back());
    }
  }
  for (const group& g : groups) {
    for (size_t j = 0; j < g.count; j++) side[g.first + j].y = g.start + static_cast<double>(j) * step;
  }
}

}  // namespace

double labelLineHeight(double fontSize) { return fontSize * 1.4; }

std::vector<PieLabel> placePieLabels(const std::vector<double>& middles, const LabelRing& ring) {
  // Text near twelve and six o'clock sits a little further out, so that its own height does
  // not reach back into the rim; the same stretch of the vertical radius maps a moved label's
  // middle back to a point on the rim's side.
  const double lift = ring.fontSize * kMiddleAboveBaseline;
  const double vertical = ring.radius + lift;

  std::vector<slot> sides[2];  // 0: left of the centre line, 1: right of it
  for (size_t i = 0; i < middles.size(); i++) {
    const double a = 2 * kPi * middles[i] - kPi / 2;
    const double ideal = ring.cy + vertical * sine(a);
    sides[middles[i] <= 0.5 ? 1 : 0].push_back({i, ideal, ideal});
  }

  const double lo = ring.top + ring.fontSize * kHalfText;
  const double hi = std::fmax(lo, ring.bottom - ring.fontSize * kHalfText);
  std::vector<PieLabel> out(middles.size());
  for (int right = 0; right < 2; right++) {
    std::vector<slot>& side = sides[right];
    if (side.empty()) continue;
    // Top to bottom, labels at the same height in slice order. An insertion sort: a side holds
    // a handful of labels, ties keep their order whatever the standard library (std::sort
    // leaves it to the library, and the browser's is another than the server's), and in the
    // browser it is 3.5 KB smaller than std::sort's introsort.
    for (size_t k = 1; k < side.size(); k++) {
      const slot s = side[k];
      size_t j = k;
      for (; j > 0 && s.ideal < side[j - 1].ideal; j--) side[j] = side[j - 1];
      side[j] = s;
    }
    // More labels than lines fit: they overlap, but evenly, and none is lost.
    double step = labelLineHeight(ring.fontSize);
    if (side.size() > 1) step = std::fmin(step, (hi - lo) / static_cast<double>(side.size() - 1));
    spread(side, lo, hi, step);
    for (const slot& s : side) {
      const double dy = std::fmax(-1.0, std::fmin(1.0, (s.y - ring.cy) / vertical));
      const double dx = std::sqrt(std::fmax(0.0, 1 - dy * dy));
      out[s.index] = {ring.cx + (right ? 1 : -1) * ring.radius * dx, s.y + lift, right ? "start" : "end"};
    }
  }
  return out;
}

}  // namespace vorn::chart::internal
