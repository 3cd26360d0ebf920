#include "platform/chart/internal/pie_labels.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

namespace vorn::chart::internal {
namespace {

constexpr double kPi = 3.14159265358979323846;

// The ring of the 320 x 320 pie of the example's chart page.
LabelRing pageRing() {
  LabelRing r;
  r.cx = 160;
  r.cy = 174;
  r.radius = 114;
  r.fontSize = 12;
  r.top = 48;
  r.bottom = 300;
  return r;
}

struct Box {
  double left, right, top, bottom;
};

// The box a label's text takes, for text `width` wide and one line high.
Box boxOf(const PieLabel& l, const LabelRing& ring, double width) {
  const double middle = l.y - ring.fontSize * 0.35;
  const double half = labelLineHeight(ring.fontSize) / 2 - 0.01;  // touching is not overlapping
  const bool start = std::string(l.anchor) == "start";
  return {start ? l.x : l.x - width, start ? l.x + width : l.x, middle - half, middle + half};
}

bool intersect(const Box& a, const Box& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// The middles of slices with these values, as the pie draws them.
std::vector<double> middlesOf(const std::vector<double>& values) {
  double total = 0;
  for (double v : values) total += v;
  std::vector<double> out;
  double start = 0;
  for (double v : values) {
    out.push_back(start + v / total / 2);
    start += v / total;
  }
  return out;
}

// "" when no two labels' boxes meet and every label keeps within the ring's band, else which.
std::string overlapProblem(const std::vector<double>& middles, const LabelRing& ring) {
  const std::vector<PieLabel> labels = placePieLabels(middles, ring);
  if (labels.size() != middles.size()) return "one label per slice";
  const double width = 3 * ring.fontSize * 0.58;  // "Mon"
  for (size_t i = 0; i < labels.size(); i++) {
    const Box a = boxOf(labels[i], ring, width);
    if (a.top < ring.top - 1e-6 - 0.2 * ring.fontSize || a.bottom > ring.bottom + 1e-6 + 0.2 * ring.fontSize) {
      return "label " + std::to_string(i) + " leaves the band";
    }
    for (size_t j = i + 1; j < labels.size(); j++) {
      if (intersect(a, boxOf(labels[j], ring, width))) {
        return "labels " + std::to_string(i) + " and " + std::to_string(j) + " overlap";
      }
    }
  }
  return "";
}

TEST(PieLabels, LabelsWithRoomStayAtTheirSlicesMiddle) {
  const LabelRing ring = pageRing();
  const std::vector<double> middles = middlesOf({42, 17, 63, 28, 55, 9, 71});
  const std::vector<PieLabel> labels = placePieLabels(middles, ring);
  ASSERT_EQ(labels.size(), middles.size());
  for (size_t i = 0; i < labels.size(); i++) {
    const double a = 2 * kPi * middles[i] - kPi / 2;
    EXPECT_NEAR(labels[i].x, ring.cx + ring.radius * std::cos(a), 1e-9) << i;
    EXPECT_NEAR(labels[i].y, ring.cy + ring.radius * std::sin(a) + 4.2 + 4.2 * std::sin(a), 1e-9) << i;
    EXPECT_STREQ(labels[i].anchor, middles[i] <= 0.5 ? "start" : "end") << i;
  }
}

TEST(PieLabels, SmallNeighboursMoveApart) {
  const LabelRing ring = pageRing();
  struct Case {
    const char* name;
    std::vector<double> values;
  } cases[] = {
      {"two small neighbours", {42, 17, 5, 6, 55, 9, 71}},
      {"small slices around twelve o'clock", {5, 6, 90, 80, 70, 7, 5}},
      {"small slices around six o'clock", {60, 70, 80, 5, 5, 5, 90}},
      {"many tiny slices on one side", {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 100}},
  };
  for (const Case& c : cases) EXPECT_EQ(overlapProblem(middlesOf(c.values), ring), "") << c.name;

  // Two labels at twenty and twenty-one hundredths of the turn want to be 7 pixels apart: they
  // keep their order along the rim, one line apart, centred on where they wanted to be.
  const std::vector<double> m = {0.2, 0.21, 0.7};
  const std::vector<PieLabel> l = placePieLabels(m, ring);
  EXPECT_NEAR(l[1].y - l[0].y, labelLineHeight(ring.fontSize), 1e-9);
  const double want = ring.cy - (ring.radius + 4.2) * (std::cos(2 * kPi * m[0]) + std::cos(2 * kPi * m[1])) / 2;
  EXPECT_NEAR((l[0].y + l[1].y) / 2 - 4.2, want, 1e-9);
  EXPECT_LT(l[0].x, l[1].x);  // the upper one nearer the centre line, as on the rim
  EXPECT_STREQ(l[2].anchor, "end");
}

TEST(PieLabels, MoreLabelsThanLinesShareTheBandEvenly) {
  const LabelRing ring = pageRing();
  const std::vector<PieLabel> l = placePieLabels(middlesOf(std::vector<double>(60, 1)), ring);
  ASSERT_EQ(l.size(), 60u);
  // Slices 0 to 29 lie right of the centre line, top to bottom, each as far below the last.
  const double step = l[1].y - l[0].y;
  EXPECT_GT(step, 0);
  EXPECT_LT(step, labelLineHeight(ring.fontSize));
  for (size_t i = 1; i < 30; i++) EXPECT_NEAR(l[i].y - l[i - 1].y, step, 1e-9) << i;
  for (const PieLabel& p : l) {
    EXPECT_GE(p.y - 4.2, ring.top + 7.2 - 1e-9);
    EXPECT_LE(p.y - 4.2, ring.bottom - 7.2 + 1e-9);
  }
}

TEST(PieLabels, ShuffledWeeksNeverOverlap) {
  // What the chart page's Shuffle button draws: seven values from 5 to 99.
  std::mt19937 gen(17);
  std::uniform_int_distribution<int> draw(5, 99);
  for (int round = 0; round < 2000; round++) {
    std::vector<double> values;
    for (int i = 0; i < 7; i++) values.push_back(draw(gen));
    ASSERT_EQ(overlapProblem(middlesOf(values), pageRing()), "") << "round " << round;
  }
}

}  // namespace
}  // namespace vorn::chart::internal
