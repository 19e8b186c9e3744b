// Whether the keyboard really is in a window. Under X without a window
// manager, GTK also calls a window "focused" while the keyboard follows the
// pointer into it (the focus being on the root window); only the X server
// knows where the keyboard goes. Other window systems report only the real
// focus, so there the answer is always yes.
#pragma once

#include <gtk/gtk.h>

namespace mor::app {

// `window` is a realized toplevel; true when the keyboard focus is on it or inside it.
bool has_keyboard_focus(GtkWidget* window);

}  // namespace mor::app
