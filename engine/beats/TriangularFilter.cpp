/*
 * Builds the weights in bin order, each slope by repeated addition, then divides them by their
 * sum, taken in double precision.
 */
#include "engine/beats/TriangularFilter.h"

TriangularFilter::TriangularFilter(int start, int centre, int stop) : start_bin(start) {
  coefficients.reserve(stop - start);
  // Both slopes are accumulated in single precision, as the trained networks saw them.
  const float rise = static_cast<float>(1.0 / (centre - start));
  float value = 0.0f;
  for (int k = start; k < centre; ++k) {
    coefficients.push_back(value);
    value += rise;
  }
  const float fall = static_cast<float>(1.0 / (stop - centre));
  value = 1.0f;
  for (int k = centre; k < stop; ++k) {
    coefficients.push_back(value);
    value -= fall;
  }
  double sum = 0.0;
  for (float c : coefficients) sum += c;
  if (sum == 0.0) sum = 1.0;
  // Bins 10, 12, 16 give 0, 0.5, 1, 0.75, 0.5, 0.25 with sum 3, so the centre ends at 1/3.
  for (float& c : coefficients) c = static_cast<float>(c / sum);
}
