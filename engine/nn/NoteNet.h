#pragma once
// The note-detection network: a spectrogram chunk of 352 rows (4 per piano key) by `frames`
// columns in, onset probabilities for 88 keys by the chunk's inner output steps out.
#include "engine/nn/MaxPool.h"
#include "engine/nn/NormConvBlock.h"
#include "engine/nn/NoteNetParameters.h"
#include "engine/nn/Slice.h"
#include "engine/nn/Sum.h"

// Built from the program-wide parameter arrays, which it refers to and never copies; they must
// be filled before the first Forward (not before construction). One instance per thread: its FFT
// convolutions keep state between runs. Copies share only the read-only arrays.
class NoteNet {
 public:
  // frames: chunk length; unit: frames per context unit (3 output columns); the context units
  // are cut from each end. The note detection passes 720, 12, 7, 7. Parameters of the wrong
  // shape throw std::invalid_argument naming the array.
  NoteNet(const NoteNetParameters& parameters, int frames, int unit, int context_before, int context_after);

  // Runs the chain; `threads` goes to every layer.
  Tensor Forward(const Tensor* input, int threads);
  Tensor ForwardOneThread(const Tensor* input) { return Forward(input, 1); }

 private:
  static NormConvBlock BatchBlock(const NoteNetParameters& parameters, int group, int activation, bool fft);
  static NormConvBlock LayerNormBlock(const NoteNetParameters& parameters);
  static Slice OutputSlice(int frames, int unit, int context_before, int context_after);

  NormConvBlock block1_;
  NormConvBlock block2_;
  MaxPool pool1_;
  NormConvBlock block3_;
  NormConvBlock block4_;
  Sum sum1_;
  MaxPool pool2_;
  NormConvBlock block5_;
  NormConvBlock block6_;
  Sum sum2_;
  NormConvBlock block7_;
  NormConvBlock block8_;
  Sum sum3_;
  NormConvBlock block9_;
  NormConvBlock block10_;
  Sum sum4_;
  NormConvBlock block11_;
  NormConvBlock block12_;
  Sum sum5_;
  NormConvBlock block13_;
  Slice slice_;
};
