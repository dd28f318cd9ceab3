#include "engine/nn/DenseKernels.h"

#include <cblas.h>

#include "engine/nn/BlasLibrary.h"
#include "engine/nn/BlasTurn.h"

// The networks are parallel over chunks and ensemble members, one network per worker thread;
// the library runs each product on the calling thread (blas_library).

void DenseSgemm(int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                float beta, float* c, int ldc) {
  const auto& blas = blas_library::Get();
  const BlasTurn turn;
  blas.sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void DenseCgemm(int m, int n, int k, std::complex<float> alpha, const std::complex<float>* a, int lda,
                const std::complex<float>* b, int ldb, std::complex<float> beta, std::complex<float>* c,
                int ldc) {
  const auto& blas = blas_library::Get();
  const BlasTurn turn;
  blas.cgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, &alpha, a, lda, b, ldb, &beta, c, ldc);
}
