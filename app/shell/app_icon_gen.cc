// Build tool: draws the icon's SVG at one size and writes a C++ source holding
// the straight RGBA pixels. Usage: mor_app_icon_gen ICON.svg SIZE OUT.cc
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "app/shell/icon_drawing.h"

// Exit status 2 means wrong usage and 1 means that reading, drawing or writing failed, so a build
// step stops on either.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: %s ICON.svg SIZE OUT.cc\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[1]);
    return 1;
  }
  std::stringstream svg;
  svg << in.rdbuf();
  // atoi turns text that is not a number into 0, a size that decode_icon refuses, so a bad SIZE
  // ends in the error below.
  auto icon = mor::app::decode_icon(svg.str(), std::atoi(argv[2]));
  if (!icon) {
    std::fprintf(stderr, "%s: %s\n", argv[1], icon.error().c_str());
    return 1;
  }
  std::string out = "// Generated from the icon's SVG; edit that instead.\n#include <cstdint>\n\nnamespace mor::app {\n\n";
  // A const at namespace scope is private to its source file by default. The extern declaration
  // written ahead of each definition gives it external linkage, so that app_icon.cc can link to
  // it.
  out += "extern const int kAppIconPixelsSize;\nconst int kAppIconPixelsSize = " + std::to_string(icon->width) + ";\n";
  out += "extern const std::uint8_t kAppIconPixels[];\nconst std::uint8_t kAppIconPixels[] = {";
  // A new row starts every 16 values, which is four pixels of four bytes.
  for (size_t i = 0; i < icon->rgba.size(); ++i) out += (i % 16 == 0 ? "\n    " : " ") + std::to_string(icon->rgba[i]) + ",";
  out += "\n};\n\n}  // namespace mor::app\n";
  // The text goes to a neighbouring file that then replaces OUT.cc by a rename, so failing to open
  // it leaves an existing OUT.cc as it was. The inner scope closes the stream before the rename.
  std::string temp = std::string(argv[3]) + ".tmp";
  {
    std::ofstream file(temp, std::ios::binary | std::ios::trunc);
    file << out;
    if (!file) {
      std::fprintf(stderr, "cannot write %s\n", temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[3]) != 0) {
    std::fprintf(stderr, "cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
