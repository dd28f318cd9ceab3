#pragma once
// Thin wrappers over the BLAS matrix products the convolutions use (row-major throughout).
#include <complex>

// C (m x n) = alpha * A (m x k) * B (k x n) + beta * C, single precision.
void DenseSgemm(int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                float beta, float* c, int ldc);
// The same for complex single-precision matrices.
void DenseCgemm(int m, int n, int k, std::complex<float> alpha, const std::complex<float>* a, int lda,
                const std::complex<float>* b, int ldb, std::complex<float> beta, std::complex<float>* c,
                int ldc);
