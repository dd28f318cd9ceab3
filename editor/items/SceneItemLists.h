#pragma once
// Item lists: every editor item is a top-level item owned by its scene, and the drawing code
// that makes it records it in one list per layer or kind. Emptying a list takes exactly its
// own items out of the scene and deletes them, leaving other layers alone. At teardown no list
// is emptied: the scene's destructor deletes what is still in it, so each item dies once.
#include <QGraphicsItem>
#include <QGraphicsScene>
#include <vector>

// Removes and deletes the items [from, to) of a list, and takes them out of it.
template <typename T>
void RemoveItemRange(std::vector<T*>& items, size_t from, size_t to, QGraphicsScene& scene) {
  for (size_t i = from; i < to; ++i) {
    if (!items[i]) continue;
    // A static conversion, so that items whose QGraphicsItem base is not the first base
    // (text items, the playback line) are removed by the right address.
    scene.removeItem(static_cast<QGraphicsItem*>(items[i]));
    delete items[i];
  }
  items.erase(items.begin() + static_cast<std::ptrdiff_t>(from),
              items.begin() + static_cast<std::ptrdiff_t>(to));
}

// Removes each item of `items` from `scene`, deletes it (the whole object, a QObject side
// included, through the virtual destructor) and leaves the list empty with its storage kept.
template <typename T>
void RemoveItems(std::vector<T*>& items, QGraphicsScene& scene) {
  RemoveItemRange(items, 0, items.size(), scene);
}
