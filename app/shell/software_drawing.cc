/*
 * Looks for a render node and, when there is none, sets an environment variable that WebKit reads,
 * so it must run before the first web view.
 */
#include "app/shell/software_drawing.h"

#include <cstdlib>
#include <string_view>
#include <system_error>

namespace mor::app {

namespace {
constexpr const char* kCpuPaintingSwitch = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";
}  // namespace

// A missing or unreadable folder ends the loop through the error code and counts as no render
// node.
bool has_render_node(const std::filesystem::path& dri_dir) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(dri_dir, error), end; !error && it != end; it.increment(error))
    if (std::string_view(it->path().filename().native()).starts_with("renderD")) return true;
  return false;
}

void paint_on_processor_without_gpu(const std::filesystem::path& dri_dir) {
  if (!has_render_node(dri_dir)) setenv(kCpuPaintingSwitch, "1", /*overwrite=*/0);
}

}  // namespace mor::app
