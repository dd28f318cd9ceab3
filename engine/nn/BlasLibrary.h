#pragma once
// OpenBLAS, loaded by the program rather than with it. As it loads it starts a thread per
// core, each mapping a 128 MiB buffer at once, unless OPENBLAS_NUM_THREADS says otherwise
// then; it reads the variable only then. The matrix products here run on one thread each (the
// networks run on many), so those threads would only take memory, and under an address-space
// limit they stop the program before main (a thread that cannot be made raises SIGINT) or
// spin for ever in that buffer's allocation, which the program's exit waits for.
#include <complex>

namespace blas_library {

// Loads the library with one thread of its own. Called first in main, while the process has
// no other thread; the variable then goes back as it was, for the programs started from here.
// Without this call the library loads at its first use, with whatever the variable says.
void LoadWithOneThread();

struct Functions {
  void (*sgemm)(int order, int trans_a, int trans_b, int m, int n, int k, float alpha, const float* a,
                int lda, const float* b, int ldb, float beta, float* c, int ldc);
  void (*cgemm)(int order, int trans_a, int trans_b, int m, int n, int k, const void* alpha, const void* a,
                int lda, const void* b, int ldb, const void* beta, void* c, int ldc);
};

// The library's functions, loading it if need be; a library that cannot be loaded ends the
// program with the loader's message, as a missing library linked to it would.
const Functions& Get();

// The pool of buffers its products draw on. Not part of its documented interface, so looked
// up without being required: both null where the build in use lacks them.
struct PoolFunctions {
  void* (*memory_alloc)(int procpos);
  void (*memory_free)(void* buffer);
};
const PoolFunctions& Pool();

}  // namespace blas_library
