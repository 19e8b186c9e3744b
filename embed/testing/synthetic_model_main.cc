// Writes the synthetic model folder (the real file sizes, seeded weights) for tests that run
// the programs themselves: mor_synthetic_model <folder>.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "embed/testing/synthetic_model.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mor_synthetic_model <folder>\n");
    return 2;
  }
  try {
    mor::embed::testing::write_synthetic_model(std::filesystem::path(argv[1]), 20261219);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the synthetic model could not be written: %s\n", e.what());
    return 1;
  }
  return 0;
}
