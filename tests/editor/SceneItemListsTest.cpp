// Emptying an item list deletes exactly its own items, whole, and keeps its storage.
#include <QGraphicsTextItem>
#include <QPointer>
#include <gtest/gtest.h>

#include "editor/items/PlaybackLineItem.h"
#include "editor/items/SceneItemLists.h"

namespace {

TEST(SceneItemListsTest, RemovesOnlyItsOwnItemsAndKeepsCapacity) {
  QGraphicsScene scene;
  std::vector<QGraphicsRectItem*> mine, others;
  for (int i = 0; i < 5; ++i) mine.push_back(scene.addRect(i, 0, 1, 1));
  others.push_back(scene.addRect(10, 0, 1, 1));
  // Read rather than assumed, as push_back may reserve room for more than five items. A
  // RemoveItems that swapped in a fresh vector would fail the comparison below.
  const size_t capacity = mine.capacity();
  RemoveItems(mine, scene);
  EXPECT_TRUE(mine.empty());
  EXPECT_EQ(mine.capacity(), capacity);
  ASSERT_EQ(scene.items().size(), 1);
  // The count alone would not tell which item survived, so the pointer is compared too.
  EXPECT_EQ(scene.items().front(), others.front());
  RemoveItems(mine, scene);  // an empty list leaves the scene alone
  EXPECT_EQ(scene.items().size(), 1);
}

TEST(SceneItemListsTest, ItemsThatAreQObjectsAreDestroyedWhole) {
  QGraphicsScene scene;
  std::vector<QGraphicsTextItem*> labels{new QGraphicsTextItem("C4")};
  std::vector<internal::PlaybackLineItem*> lines{new internal::PlaybackLineItem(0, 0, 0, 10)};
  scene.addItem(labels.front());
  scene.addItem(lines.front());
  // A QPointer turns null when its QObject is destroyed, so it shows a full delete, where an item
  // merely taken out of the scene would leave it set.
  QPointer<QObject> label = labels.front(), line = lines.front();
  RemoveItems(labels, scene);
  RemoveItems(lines, scene);
  EXPECT_TRUE(label.isNull());
  EXPECT_TRUE(line.isNull());
  EXPECT_TRUE(scene.items().isEmpty());
}

}  // namespace
