// Makes a vault in a folder, runs the SQL of a seed file in it and exports
// it, printing the export's root folder (see read_as_markdown.mjs).
//   export_driver seed.sql folder
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>

#include "core/services/export/export_vault.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: export_driver seed.sql folder\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::string seed{std::istreambuf_iterator<char>(in), {}};
  std::filesystem::path folder = argv[2];
  auto vault = mor::open_vault(folder / "vault", "device-export-driver");
  if (!vault) {
    std::cerr << vault.error().display() << "\n";
    return 1;
  }
  if (auto seeded = vault->shared->writer.exec(seed); !seeded) {
    std::cerr << seeded.error().display() << "\n";
    return 1;
  }
  auto root = mor::export_vault(*vault, folder / "out");
  if (!root) {
    std::cerr << root.error().display() << "\n";
    return 1;
  }
  std::cout << *root << "\n";
  return 0;
}
