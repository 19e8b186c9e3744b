/*
 * Opens GTK's native file chooser without blocking and passes the result to a callback from its
 * response signal. The callback travels as a heap copy that the response handler takes over and
 * frees.
 */
#include "app/shell/file_dialog.h"

namespace mor::app {

namespace {

using Done = std::function<void(std::optional<std::vector<std::string>>)>;

void on_response(GtkNativeDialog* dialog, gint response, gpointer data) {
  std::unique_ptr<Done> done(static_cast<Done*>(data));
  std::optional<std::vector<std::string>> chosen;
  if (response == GTK_RESPONSE_ACCEPT) {
    chosen.emplace();
    GSList* files = gtk_file_chooser_get_filenames(GTK_FILE_CHOOSER(dialog));
    for (GSList* f = files; f; f = f->next) {
      chosen->emplace_back(static_cast<char*>(f->data));
      g_free(f->data);
    }
    g_slist_free(files);
    // An accepted dialog without files counts as cancelled, so the callback never gets an empty
    // list.
    if (chosen->empty()) chosen.reset();
  }
  // Drops the reference that choose_files got on creation and left to this handler.
  g_object_unref(dialog);
  (*done)(std::move(chosen));
}

}  // namespace

void choose_files(GtkWindow* parent, Done done) {
  GtkFileChooserNative* dialog =
      gtk_file_chooser_native_new("Attach files", parent, GTK_FILE_CHOOSER_ACTION_OPEN, "_Attach", "_Cancel");
  gtk_file_chooser_set_select_multiple(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_file_chooser_set_local_only(GTK_FILE_CHOOSER(dialog), TRUE);
  gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
  g_signal_connect(dialog, "response", G_CALLBACK(on_response), new Done(std::move(done)));
  gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
}

}  // namespace mor::app
