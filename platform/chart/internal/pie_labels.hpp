// Where a pie's slice labels go: just outside the rim at each slice's middle angle, and, where
// neighbouring small slices would put their labels on top of each other, moved apart along the
// rim so that no two labels overlap.
//
// Labels right of the vertical centre line start at their point and grow rightwards, those left
// of it end at their point, so the two sides never meet. On each side the labels keep their
// order along the rim and stand at least one line apart vertically; a group that had to move
// is centred on where its labels wanted to be, and keeps within the band it is given.
#pragma once

#include <vector>

namespace vorn::chart::internal {

struct LabelRing {
  double cx = 0;  // the pie's centre
  double cy = 0;
  double radius = 0;  // the rim plus the gap between rim and label
  double fontSize = 0;
  double top = 0;  // the band the labels' text must stay within
  double bottom = 0;
};

struct PieLabel {
  double x = 0;  // the text's anchor point
  double y = 0;  // its baseline
  const char* anchor = "start";
};

// One label for each entry of `middles`, the slices' middle angles as fractions of the full
// turn clockwise from twelve o'clock (0 <= m < 1).
std::vector<PieLabel> placePieLabels(const std::vector<double>& middles, const LabelRing& ring);

// The vertical distance kept between the centres of two labels on the same side.
double labelLineHeight(double fontSize);

}  // namespace vorn::chart::internal
