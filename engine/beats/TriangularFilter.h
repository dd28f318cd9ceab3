#pragma once
// One band of a beat-feature filterbank: a triangle over FFT bins rising from the start bin
// to 1 at the centre bin and falling towards the stop bin, normalised to sum 1.
#include <vector>

struct TriangularFilter {
  // Requires start < centre < stop; the stop bin itself gets no coefficient.
  TriangularFilter(int start, int centre, int stop);

  int start_bin = 0;
  std::vector<float> coefficients;  // bins start_bin .. stop - 1
};
