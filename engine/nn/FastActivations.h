#pragma once
// Sigmoid and tanh over arrays, for the recurrent layers' per-step gates: polynomial forms
// that the compiler vectorises (libm's expf and tanhf are one value per call), within a few
// units in the last place of the libm results over the whole float range. NaN stays NaN;
// out may be in.
void SigmoidArray(const float* in, float* out, int count);
void TanhArray(const float* in, float* out, int count);

// One value of each, the same arithmetic as the array forms.
float FastExp(float x);
float FastSigmoid(float x);
float FastTanh(float x);
