/*
 * Opens OpenBLAS at run time and hands out pointers to its functions. All three entry points go
 * through one once-flag, so whichever comes first does the loading and the others find the tables
 * filled. A missing library or required symbol ends the process instead of returning an error.
 */
#include "engine/nn/BlasLibrary.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

namespace blas_library {

namespace {

constexpr char kLibrary[] = "libopenblas.so.0";
constexpr char kThreads[] = "OPENBLAS_NUM_THREADS";

Functions functions{};
PoolFunctions pool{};

void* Symbol(void* library, const char* name) {
  void* symbol = dlsym(library, name);
  if (symbol == nullptr) {
    std::fprintf(stderr, "partivox: %s: %s\n", kLibrary, dlerror());
    std::exit(127);
  }
  return symbol;
}

void Load() {
  // RTLD_LOCAL keeps the library's symbols out of global lookup, so callers reach them through the
  // tables. The handle is not closed, which keeps those pointers valid.
  void* library = dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    std::fprintf(stderr, "partivox: %s\n", dlerror());
    std::exit(127);
  }
  functions.sgemm = reinterpret_cast<decltype(functions.sgemm)>(Symbol(library, "cblas_sgemm"));
  functions.cgemm = reinterpret_cast<decltype(functions.cgemm)>(Symbol(library, "cblas_cgemm"));
  // Loaded with more threads (a test or a tool): its products still run on the calling thread.
  const auto set_threads = reinterpret_cast<void (*)(int)>(Symbol(library, "openblas_set_num_threads"));
  set_threads(1);
  // Optional: a build without them only runs its products without turns.
  void* const alloc = dlsym(library, "blas_memory_alloc");
  void* const free = dlsym(library, "blas_memory_free");
  // Taken as a pair or not at all: a buffer that is allocated must also be returnable.
  if (alloc != nullptr && free != nullptr) {
    pool.memory_alloc = reinterpret_cast<decltype(pool.memory_alloc)>(alloc);
    pool.memory_free = reinterpret_cast<decltype(pool.memory_free)>(free);
  }
}

std::once_flag loaded;

}  // namespace

void LoadWithOneThread() {
  const char* before = std::getenv(kThreads);
  const bool was_set = before != nullptr;
  // Copied before setenv, which may invalidate the pointer getenv returned.
  const std::string value = was_set ? before : "";
  setenv(kThreads, "1", 1);
  std::call_once(loaded, Load);
  if (was_set)
    setenv(kThreads, value.c_str(), 1);
  else
    unsetenv(kThreads);
}

const Functions& Get() {
  std::call_once(loaded, Load);
  return functions;
}

const PoolFunctions& Pool() {
  std::call_once(loaded, Load);
  return pool;
}

}  // namespace blas_library
