/*
 * Checks how a rectangle of keys and times decides whether it holds a point, and how a list of
 * such rectangles keeps a joint bounding box. Add widens the box, while a direct edit of the areas
 * leaves it stale until RecomputeBounds runs.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "model/notes/SpectrogramArea.h"

TEST(SpectrogramArea, WholePlaneContainsEverything) {
  const SpectrogramArea whole;
  EXPECT_TRUE(whole.Contains(0, -5.0));
  EXPECT_TRUE(whole.Contains(87, 1e9));
}

TEST(SpectrogramArea, BoundsAreInclusive) {
  const SpectrogramArea area(10, 20, 1.0, 2.0);
  EXPECT_TRUE(area.Contains(10, 1.0));
  EXPECT_TRUE(area.Contains(20, 2.0));
  EXPECT_FALSE(area.Contains(21, 1.5));
  EXPECT_FALSE(area.Contains(15, 2.0001));
  // Comparisons with NaN are false, so a NaN start must reject a point that fits the other three
  // limits.
  EXPECT_FALSE(SpectrogramArea(10, 20, NAN, 2.0).Contains(15, 1.5));
}

TEST(SpectrogramAreaList, EmptyListContainsNothing) {
  SpectrogramAreaList list;
  EXPECT_FALSE(list.Contains(40, 1.0));
  list.Add(SpectrogramArea());
  list.areas.clear();  // a whole `bounds` is left over from earlier use
  EXPECT_FALSE(list.Contains(40, 1.0));
}

TEST(SpectrogramAreaList, ContainsOnlyInsideItsAreas) {
  SpectrogramAreaList list;
  list.Add(SpectrogramArea(0, 10, 0, 1));
  list.Add(SpectrogramArea(50, 60, 5, 6));
  const SpectrogramArea b = list.Bounds();
  EXPECT_FALSE(b.whole);
  EXPECT_EQ(b.key_low, 0);
  EXPECT_EQ(b.key_high, 60);
  EXPECT_EQ(b.start, 0);
  EXPECT_EQ(b.stop, 6);
  EXPECT_TRUE(list.Contains(55, 5.5));
  // Key 30 at 3.0 lies inside the joint box but in neither area, so passing the box test alone
  // must not count.
  EXPECT_FALSE(list.Contains(30, 3.0));
}

TEST(SpectrogramAreaList, WholeFlagFollowsTheFirstArea) {
  SpectrogramAreaList list;
  list.Add(SpectrogramArea(10, 20, 1, 2));
  list.Add(SpectrogramArea());
  EXPECT_FALSE(list.bounds.whole);
  EXPECT_EQ(list.bounds.key_low, 0);  // widened by the whole area's zero bounds
  EXPECT_EQ(list.bounds.start, 0);
  EXPECT_EQ(list.bounds.key_high, 20);

  list.areas.back() = SpectrogramArea(30, 40, 3, 4);  // the editor drags the last box
  list.RecomputeBounds();
  // Rebuilt from 10-20 and 30-40, the keys span 10-40; the zeros left by the replaced area are
  // gone.
  EXPECT_EQ(list.bounds.key_low, 10);
  EXPECT_EQ(list.bounds.key_high, 40);
  EXPECT_EQ(list.bounds.start, 1);
  EXPECT_EQ(list.bounds.stop, 4);

  SpectrogramAreaList whole_first;
  whole_first.Add(SpectrogramArea());
  whole_first.Add(SpectrogramArea(30, 40, 3, 4));
  EXPECT_TRUE(whole_first.bounds.whole);
  EXPECT_TRUE(whole_first.Contains(5, 100.0));  // the first area is the whole plane
}
