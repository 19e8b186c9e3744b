#include "app/shell/window_frame.h"

namespace mor::app {

void drop_native_frame(GtkWindow* window) {
  if (!window || gtk_window_get_titlebar(window)) return;
  // A custom title bar that is never shown: GTK then draws the frame itself
  // (shadow and edges) and tells the window manager to draw none.
  GtkWidget* nothing = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 0);
  gtk_widget_set_no_show_all(nothing, TRUE);
  gtk_window_set_titlebar(window, nothing);
}

bool set_smallest_page_size(GtkWindow* window, int width, int height) {
  GtkWidget* page = window ? gtk_bin_get_child(GTK_BIN(window)) : nullptr;
  if (!page) return false;
  gtk_widget_set_size_request(page, width, height);
  return true;
}

}  // namespace mor::app
