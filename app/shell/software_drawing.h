// How the web views draw on a machine without a graphics processor.
#pragma once

#include <filesystem>

namespace mor::app {

// Whether `dri_dir` (normally /dev/dri) holds a render node, the device through which a
// graphics processor takes drawing work. Without one, any GL the web views get is Mesa's
// software one.
bool has_render_node(const std::filesystem::path& dri_dir);

// Called before the first web view. With no render node, WebKit's GL painter runs on the
// processor through software GL and a scroll frame of the stream takes 60-70 ms; its own
// processor painter gives the same pixels in about 16 ms. Layers, and with them the glass
// themes' blur, stay as they are. A value the user has set is left alone.
void paint_on_processor_without_gpu(const std::filesystem::path& dri_dir = "/dev/dri");

}  // namespace mor::app
