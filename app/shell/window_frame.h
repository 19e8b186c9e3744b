// The main window's frame: the page draws its own title bar, so the native one goes.
#pragma once

#include <gtk/gtk.h>

namespace mor::app {

// Replaces the window manager's frame by GTK's own client-side one with no
// title bar: the window keeps its shadow and resize edges, and the page's
// title bar is the only one.
void drop_native_frame(GtkWindow* window);

// The smallest size of the window's page, in logical pixels (the frame and
// its shadow come on top). Fails when the window holds no page yet.
bool set_smallest_page_size(GtkWindow* window, int width, int height);

}  // namespace mor::app
