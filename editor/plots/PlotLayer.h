#pragma once
// The editor's drawing layers and modes, as the integer codes the window and the
// preferences use.

// Keyboard and Timeline are the two side views; the other ten live in the plots scene, each
// with a z value, a visibility and an opacity.
enum class PlotLayer : int {
  Background = 0,
  Spectrogram = 1,
  NoteLines = 2,
  Candidates = 3,
  Notes = 4,
  HarmonicLines = 5,
  PlaybackLine = 6,
  Keyboard = 7,
  Timeline = 8,
  SpectrogramArea = 9,
  Beats = 10,
  MeasureHighlight = 11,
};

// In note mode a press takes hold of notes, in measure mode of beats.
enum class EditMode : int {
  Notes = 0,
  Measures = 1,
};
