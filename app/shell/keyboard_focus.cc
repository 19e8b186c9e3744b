#include "app/shell/keyboard_focus.h"

// Last: Xlib's macros (None, Bool, Status) clash with what comes before.
#include <gdk/gdkx.h>

namespace mor::app {

namespace {
// The focus is the toplevel itself or a window GDK keeps inside it (for a window manager's take-focus).
constexpr int kDeepestFocusWindow = 4;
}  // namespace

bool has_keyboard_focus(GtkWidget* window) {
  GdkWindow* gdk = gtk_widget_get_window(window);
  if (!gdk || !GDK_IS_X11_WINDOW(gdk)) return true;
  GdkDisplay* display = gdk_window_get_display(gdk);
  Display* x = GDK_WINDOW_XDISPLAY(gdk);
  const Window toplevel = GDK_WINDOW_XID(gdk);
  Window focus = None;
  int revert = 0;
  bool inside = false;
  // The focus window may go away meanwhile: its error is no failure here.
  gdk_x11_display_error_trap_push(display);
  XGetInputFocus(x, &focus, &revert);
  for (int depth = 0; focus != None && focus != PointerRoot && depth <= kDeepestFocusWindow; ++depth) {
    if (focus == toplevel) {
      inside = true;
      break;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(x, focus, &root, &parent, &children, &count)) break;
    if (children) XFree(children);
    if (focus == root) break;
    focus = parent;
  }
  gdk_x11_display_error_trap_pop_ignored(display);
  return inside;
}

}  // namespace mor::app
