/*
 * Resolves the matrix product function at run time with dlopen and dlsym. The attempt runs inside
 * a function-local static, so simultaneous first callers wait for one result, and callers get a
 * pointer into that static, which they must not free.
 */
#include "embed/blas_library.h"

#include <dlfcn.h>

namespace mor::embed {

namespace {

std::expected<BlasLibrary, std::string> open_now() {
  // RTLD_NOW resolves the library's undefined symbols here, so a missing one fails the open and
  // not a later product.
  void* handle = dlopen(MOR_OPENBLAS_PATH, RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = dlerror();
    return std::unexpected(std::string("cannot open the matrix library: ") + (why ? why : MOR_OPENBLAS_PATH));
  }
  BlasLibrary library;
  library.sgemm = reinterpret_cast<decltype(&cblas_sgemm)>(dlsym(handle, "cblas_sgemm"));
  auto set_threads = reinterpret_cast<decltype(&openblas_set_num_threads)>(dlsym(handle, "openblas_set_num_threads"));
  if (!library.sgemm || !set_threads)
    return std::unexpected(std::string("the matrix library ") + MOR_OPENBLAS_PATH + " lacks cblas_sgemm");
  set_threads(1);
  // The handle stays open for the life of the process.
  return library;
}

}  // namespace

std::expected<const BlasLibrary*, std::string> open_blas_library() {
  static const std::expected<BlasLibrary, std::string> library = open_now();
  if (!library) return std::unexpected(library.error());
  return &*library;
}

}  // namespace mor::embed
