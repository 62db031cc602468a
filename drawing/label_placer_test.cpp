/*
 * Checks, on a page of 200 by 100 px, the places labels get as the page fills up, from an empty
 * one to one wholly taken. Each test builds its own placer and blocks markers and strokes before
 * asking for a place, as a label keeps clear of what is already marked. Distances and overlaps are
 * tested instead of exact coordinates.
 */
#include "drawing/label_placer.h"

#include <gtest/gtest.h>

namespace tarvenholm {
namespace {

constexpr PageBox kArea{0, 0, 200, 100};

PageBox MarkerAt(double x, double y) { return {x - 6, y - 6, x + 6, y + 6}; }

TEST(LabelPlacerTest, PutsALabelBesideItsMarkerWhenNothingIsInTheWay) {
  LabelPlacer placer(kArea);
  placer.Block(MarkerAt(100, 50));
  const PlacedLabel label = placer.Place("G", 10, MarkerAt(100, 50));
  EXPECT_FALSE(label.leader);
  EXPECT_FALSE(label.crowded);
  EXPECT_EQ(0, label.box.Overlap(MarkerAt(100, 50)));
  // The marker reaches 6 px from its centre, so a label level with it must start less than 6 px
  // beyond its edge.
  EXPECT_LT(label.box.DistanceTo(Point2{100, 50}), 12);
}

TEST(LabelPlacerTest, KeepsEachCentresLabelNearerItsOwnMarker) {
  // Two markers 14 px apart, one above the other, as G and V often are.
  LabelPlacer placer(kArea);
  const Point2 g{100, 56}, v{100, 42};
  placer.Block(MarkerAt(g.X, g.Y));
  placer.Block(MarkerAt(v.X, v.Y));
  // At 6.2 px a glyph the 18 characters take 111.6 px, more than the 94 px left on either side of
  // the marker, so the label has to go above or below.
  const PlacedLabel g_label =
      placer.Place("G (1.0000, 2.0000)", 10, MarkerAt(g.X, g.Y), {v});
  const PlacedLabel v_label =
      placer.Place("V (1.0000, 2.0000)", 10, MarkerAt(v.X, v.Y), {g});
  EXPECT_LT(g_label.box.DistanceTo(g), g_label.box.DistanceTo(v));
  EXPECT_LT(v_label.box.DistanceTo(v), v_label.box.DistanceTo(g));
  EXPECT_EQ(0, g_label.box.Overlap(v_label.box));
}

TEST(LabelPlacerTest, CrossesNoStrokeAndUsesALeaderWhenBoxedIn) {
  // A marker fenced in by a square of strokes 50 px across: no place next
  // to it is free, so the label goes outside with a leader.
  LabelPlacer placer(kArea);
  const Point2 corners[4] = {{75, 25}, {125, 25}, {125, 75}, {75, 75}};
  for (int i = 0; i < 4; ++i)
    placer.BlockStroke(corners[i], corners[(i + 1) % 4]);
  placer.Block(MarkerAt(100, 50));
  // These 15 characters take 93 px, so no place within the 50 px square could hold them.
  const PlacedLabel label =
      placer.Place("Long label text", 10, MarkerAt(100, 50));
  EXPECT_TRUE(label.leader);
  EXPECT_FALSE(label.crowded);
  EXPECT_EQ(0, label.box.Overlap({75, 25, 125, 75}));
}

TEST(LabelPlacerTest, PutsABodysNameInsideItsOutlineWhereItFits) {
  LabelPlacer placer(kArea);
  const PageBox outline{20, 20, 180, 80};
  const Point2 corners[4] = {{20, 20}, {180, 20}, {180, 80}, {20, 80}};
  for (int i = 0; i < 4; ++i)
    placer.BlockStroke(corners[i], corners[(i + 1) % 4]);
  // The test accepts any centre, so the blocked strokes alone keep the box within the outline.
  const PlacedLabel label = placer.Place("Hull-1", 11, outline, {},
                                         [](const Point2&) { return true; });
  EXPECT_FALSE(label.leader);
  EXPECT_GT(label.box.left, outline.left);
  EXPECT_LT(label.box.right, outline.right);
  EXPECT_GT(label.box.top, outline.top);
  EXPECT_LT(label.box.bottom, outline.bottom);
}

TEST(LabelPlacerTest, SaysCrowdedWhenNoFreePlaceIsLeft) {
  LabelPlacer placer(kArea);
  placer.Block(kArea);
  EXPECT_TRUE(placer.Place("Keel-1", 11, MarkerAt(100, 50)).crowded);
}

}  // namespace
}  // namespace tarvenholm
