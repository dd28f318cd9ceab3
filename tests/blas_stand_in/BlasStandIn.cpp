// A matrix library under the name the program loads, with the documented functions it calls
// and none of the buffer pool's: a build of the library that lacks them. Row-major products
// without transposes, as the program asks for, by plain loops.
#include <complex>

namespace {

template <typename T>
void Product(int m, int n, int k, T alpha, const T* a, int lda, const T* b, int ldb, T beta, T* c, int ldc) {
  for (int i = 0; i < m; ++i) {
    T* row = c + i * ldc;
    for (int j = 0; j < n; ++j) row[j] = beta == T(0) ? T(0) : beta * row[j];
    for (int p = 0; p < k; ++p) {
      const T scale = alpha * a[i * lda + p];
      const T* b_row = b + p * ldb;
      for (int j = 0; j < n; ++j) row[j] += scale * b_row[j];
    }
  }
}

}  // namespace

extern "C" {

void cblas_sgemm(int, int, int, int m, int n, int k, float alpha, const float* a, int lda, const float* b,
                 int ldb, float beta, float* c, int ldc) {
  Product(m, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

void cblas_cgemm(int, int, int, int m, int n, int k, const void* alpha, const void* a, int lda, const void* b,
                 int ldb, const void* beta, void* c, int ldc) {
  using Complex = std::complex<float>;
  Product(m, n, k, *static_cast<const Complex*>(alpha), static_cast<const Complex*>(a), lda,
          static_cast<const Complex*>(b), ldb, *static_cast<const Complex*>(beta), static_cast<Complex*>(c), ldc);
}

void openblas_set_num_threads(int) {}

}  // extern "C"
