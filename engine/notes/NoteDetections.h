#pragma once
// What happens to the network's raw detections before they become notes: a fixed order,
// merging of near duplicates within a key, and the split into notes and candidates. Plain
// functions on value lists; no locking, no job.
#include <vector>

#include "model/notes/Note.h"

// Detections of one key closer than this (seconds) are one onset.
constexpr double kDetectionMergeSeconds = 0.13;
// A detection at or above this probability is a note, below it a candidate.
constexpr float kNoteProbability = 0.5f;

// Orders by key, then start time (then falling probability), so that merging never depends
// on the order in which chunks finished.
void SortDetections(std::vector<Note>& detections);

// On detections in SortDetections order: within each key, each detection in turn removes the first
// other detection within kDetectionMergeSeconds of it, or is removed by it when that one is
// more probable. At most one removal per examination, as the walk below describes.
void MergeNearDetections(std::vector<Note>& detections);

// Moves every detection into notes (probability >= kNoteProbability) or candidates, in order.
void SplitDetections(std::vector<Note>& detections, std::vector<Note>& notes,
                     std::vector<Note>& candidates);
