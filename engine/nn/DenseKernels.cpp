#include "engine/nn/DenseKernels.h"

#include <cblas.h>

#include <mutex>

namespace {
// The networks are parallel over chunks and ensemble members, one network per worker thread;
// BLAS threads of its own inside each call would only oversubscribe the cores.
void UseOneBlasThread() {
  static std::once_flag once;
  std::call_once(once, [] { openblas_set_num_threads(1); });
}
}  // namespace

void DenseSgemm(int m, int n, int k, float alpha, const float* a, int lda, const float* b, int ldb,
                float beta, float* c, int ldc) {
  UseOneBlasThread();
  cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void DenseCgemm(int m, int n, int k, std::complex<float> alpha, const std::complex<float>* a, int lda,
                const std::complex<float>* b, int ldb, std::complex<float> beta, std::complex<float>* c,
                int ldc) {
  UseOneBlasThread();
  cblas_cgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, m, n, k, &alpha, a, lda, b, ldb, &beta, c, ldc);
}
