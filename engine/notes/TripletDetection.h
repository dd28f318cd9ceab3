#pragma once
// Finding triplets among detected notes: groups of notes whose onsets fit thirds of an
// allowed grid span better than the grid itself. Works on notes that already have their
// grid positions; the caller holds the note store's lock for the whole walk.
#include <functional>
#include <set>
#include <vector>

#include "model/notes/Note.h"

// How close to a third point, relative to its grid position, an onset must lie.
constexpr double kTripletFitRatio = 0.92;

// Offers each fitting group to make_triplet, which answers whether it made a triplet of it.
// notes: the accepted notes in list order; allowed: the triplet spans in grid steps. After a
// made triplet the next window starts at its last boundary. Returns whether any was made.
bool FindTriplets(const std::vector<Note*>& notes, const std::set<int>& allowed,
                  const std::function<bool(const std::vector<Note*>&)>& make_triplet);
