// The library of the encoder's matrix products (OpenBLAS, its build that
// locks its buffer table), opened when the first encode asks for it rather
// than at program start: opening it starts a thread pool of its own, and its
// libraries lengthen every symbol lookup of the program's start.
#pragma once

#include <cblas.h>

#include <expected>
#include <string>

namespace mor::embed {

struct BlasLibrary {
  decltype(&cblas_sgemm) sgemm = nullptr;
};

// Opened once, with its own pool cut to one thread: every product runs on the
// thread that asks for it. Later calls give the same library or the same error.
std::expected<const BlasLibrary*, std::string> open_blas_library();

}  // namespace mor::embed
