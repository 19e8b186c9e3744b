/*
 * Takes file drags away from the web view and reports them as enter, over, leave and drop. The
 * four signal handlers share one DropState, owned by the widget. A leave is only queued at first,
 * because GTK also sends it just before a drop; further motion or the drop cancels it. The drop
 * handler asks for the data, and the paths are granted and reported when that data arrives.
 */
#include "app/shell/file_drop.h"

#include <memory>


namespace mor::app {

namespace {

struct DropState {
  FileDropHandlers handlers;
  bool inside = false;     // an enter was reported
  guint pending_leave = 0;  // GTK says leave right before a drop: the leave waits for the main loop
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  // Removes a queued leave, which would otherwise run on freed memory after the view is gone.
  ~DropState() {
    if (pending_leave) g_source_remove(pending_leave);
    gtk_target_list_unref(targets);
  }
};

// Turns widget coordinates into physical pixels: the point 100, 50 at scale 2 becomes 200, 100.
DropPoint physical(GtkWidget* widget, gint x, gint y) {
  const int scale = gtk_widget_get_scale_factor(widget);
  return {double(x) * scale, double(y) * scale};
}

bool carries_files(GtkWidget* widget, GdkDragContext* context, DropState* state) {
  return gtk_drag_dest_find_target(widget, context, state->targets) != GDK_NONE;
}

// A drag that comes back, or drops, was never gone.
void cancel_pending_leave(DropState* state) {
  if (!state->pending_leave) return;
  g_source_remove(state->pending_leave);
  state->pending_leave = 0;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // FALSE lets the signal go on to WebKit, which handles drags without files.
  if (!carries_files(widget, context, state)) return FALSE;
  cancel_pending_leave(state);
  state->handlers.emit(drag_drop_payload(state->inside ? "over" : "enter", physical(widget, x, y)));
  state->inside = true;
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean report_leave(gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // Cleared because the source ends with this call; a stale id would later be removed a second
  // time.
  state->pending_leave = 0;
  state->inside = false;
  state->handlers.emit(drag_drop_payload("leave", std::nullopt));
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* widget, GdkDragContext*, guint, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  // Without a reported enter the drag is not ours, and its leave goes through to WebKit.
  if (!state->inside) return;
  g_signal_stop_emission_by_name(widget, "drag-leave");  // WebKit never saw this drag
  if (!state->pending_leave) state->pending_leave = g_idle_add(report_leave, state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time, gpointer data) {
  auto* state = static_cast<DropState*>(data);
  if (!carries_files(widget, context, state)) return FALSE;
  cancel_pending_leave(state);
  DropPoint* point = new DropPoint(physical(widget, x, y));
  // The data arrives in a later signal, so the point is kept on the drag context, which frees it.
  // Its presence also tells on_data that this handler asked for the data.
  g_object_set_data_full(G_OBJECT(context), "mor-drop-point", point, [](gpointer p) { delete static_cast<DropPoint*>(p); });
  gtk_drag_get_data(widget, context, gtk_drag_dest_find_target(widget, context, state->targets), time);
  return TRUE;
}

void on_data(GtkWidget* widget, GdkDragContext* context, gint, gint, GtkSelectionData* selection, guint, guint time,
             gpointer data) {
  auto* state = static_cast<DropState*>(data);
  auto* point = static_cast<DropPoint*>(g_object_get_data(G_OBJECT(context), "mor-drop-point"));
  if (!point) return;  // not a drop we asked for: WebKit's own
  g_signal_stop_emission_by_name(widget, "drag-data-received");
  std::vector<std::string> uris;
  if (gchar** list = gtk_selection_data_get_uris(selection)) {
    for (gchar** u = list; *u; ++u) uris.emplace_back(*u);
    g_strfreev(list);
  }
  std::vector<std::string> paths = local_paths_of(uris);
  state->inside = false;
  // Granted before the event goes out, as the page may ask for the files as soon as it hears of
  // them.
  state->handlers.grant(paths);
  state->handlers.emit(drag_drop_payload("drop", *point, &paths));
  // With no paths the page still gets its drop event, which ends the drag there, but the source is
  // told that the drop failed.
  gtk_drag_finish(context, !paths.empty(), FALSE, time);
}

}  // namespace

void install_file_drop(WebKitWebView* view, FileDropHandlers handlers) {
  auto* state = new DropState{std::move(handlers)};
  gtk_target_list_add_uri_targets(state->targets, 0);
  GtkWidget* widget = GTK_WIDGET(view);
  // Hands the state to the widget, so the raw pointer given to the handlers below stays valid as
  // long as the view does.
  g_object_set_data_full(G_OBJECT(widget), "mor-file-drop", state, [](gpointer p) { delete static_cast<DropState*>(p); });
  // Connected before WebKit's own class handlers run, so a file drag stops here.
  g_signal_connect(widget, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(widget, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(widget, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(widget, "drag-data-received", G_CALLBACK(on_data), state);
}

}  // namespace mor::app
