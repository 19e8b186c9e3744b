// The libraries the program opens only on first use must not be among those
// the loader maps before its first line runs: a link to one of them would undo that.
#include <elf.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace mor::app {
namespace {

// The DT_NEEDED names of a 64-bit ELF file, read through its section table.
std::vector<std::string> needed_libraries(const std::string& path) {
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  std::vector<char> file(in ? static_cast<size_t>(in.tellg()) : 0);
  in.seekg(0);
  in.read(file.data(), static_cast<std::streamsize>(file.size()));
  std::vector<std::string> names;
  if (file.size() < sizeof(Elf64_Ehdr) || std::memcmp(file.data(), ELFMAG, SELFMAG) != 0) return names;
  Elf64_Ehdr header;
  std::memcpy(&header, file.data(), sizeof header);
  auto section = [&](size_t i) {
    Elf64_Shdr s;
    std::memcpy(&s, file.data() + header.e_shoff + i * sizeof(Elf64_Shdr), sizeof s);
    return s;
  };
  for (size_t i = 0; i < header.e_shnum; ++i) {
    Elf64_Shdr dynamic = section(i);
    if (dynamic.sh_type != SHT_DYNAMIC) continue;
    Elf64_Shdr strings = section(dynamic.sh_link);
    for (size_t at = 0; at + sizeof(Elf64_Dyn) <= dynamic.sh_size; at += sizeof(Elf64_Dyn)) {
      Elf64_Dyn entry;
      std::memcpy(&entry, file.data() + dynamic.sh_offset + at, sizeof entry);
      if (entry.d_tag == DT_NULL) break;
      if (entry.d_tag == DT_NEEDED) names.emplace_back(file.data() + strings.sh_offset + entry.d_un.d_val);
    }
  }
  return names;
}

TEST(ProgramLibraries, TheProgramNeedsNoLibraryItOpensOnFirstUse) {
  const std::vector<std::string> needed = needed_libraries(MOR_MORAINE_PROGRAM);
  // The reader itself is checked by a library the program does need.
  ASSERT_NE(std::find(needed.begin(), needed.end(), "libc.so.6"), needed.end()) << MOR_MORAINE_PROGRAM;
  for (const char* opened_later : {"libcurl", "libvips", "libopenblas"})
    for (const std::string& name : needed) EXPECT_NE(name.rfind(opened_later, 0), 0u) << name;
}

}  // namespace
}  // namespace mor::app
