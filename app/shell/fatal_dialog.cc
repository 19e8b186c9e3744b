/*
 * Reports a fatal stop on standard error first, then in a dialog whose response ends the program,
 * so the message is out even if no dialog can appear.
 */
#include "app/shell/fatal_dialog.h"

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

namespace mor::app {

namespace {
void end_program() { std::exit(1); }
}  // namespace

void show_fatal_error(const FatalStop& stop) {
  std::fprintf(stderr, "%s\n", fatal_error_line(stop).c_str());
  std::fflush(stderr);
  std::string text = fatal_dialog_text(stop);
  // Passed through "%s" so that a percent sign in the text is shown literally.
  GtkWidget* dialog =
      gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_CLOSE, "%s", text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), std::string(kFatalDialogTitle).c_str());
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog*, gint, gpointer) { end_program(); }), nullptr);
  gtk_widget_show(dialog);
}

}  // namespace mor::app
