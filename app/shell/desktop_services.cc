/*
 * Carries out desktop requests from commands and shortcuts. Work on the capture window is passed
 * to the main thread through run_on_main, while links and files go straight to the platform's
 * openers. Showing the bar gathers the active context and a position, records the payload in the
 * shared CaptureBarState, maps the window and then tells its page. The app's states are held
 * weakly, so each use locks them first and does nothing once they are gone.
 */
#include "app/shell/desktop_services.h"

#include <vector>

#include "app/capture/bar_placement.h"
#include "app/commands/global_shortcut_handler.h"
#include "app/platform/opener.h"
#include "app/platform/xdg_autostart.h"
#include "app/shell/main_thread.h"
#include "app/state/app_state.h"
#include "core/records/context.h"

namespace mor::app {

namespace {

// Without a usable home folder there is no autostart entry to keep.
class NoAutostart : public Autostart {
 public:
  explicit NoAutostart(std::string reason) : reason_(std::move(reason)) {}
  // Answers plain false instead of an error, so asking works without a home folder; only a change
  // reports the reason.
  std::expected<bool, std::string> is_enabled() override { return false; }
  std::expected<void, std::string> enable(LoginStart) override { return std::unexpected(reason_); }
  std::expected<void, std::string> disable() override { return std::unexpected(reason_); }

 private:
  std::string reason_;
};

std::unique_ptr<Autostart> make_autostart() {
  auto xdg = make_xdg_autostart();
  if (xdg) return std::move(*xdg);
  return std::make_unique<NoAutostart>(xdg.error());
}

OrderedJson bar_shown(const std::string& mode, const std::optional<Context>& active) {
  OrderedJson j = OrderedJson::object();
  j["mode"] = mode;
  j["active_context_id"] = active ? OrderedJson(active->id) : OrderedJson(nullptr);
  j["active_context_title"] = active ? OrderedJson(active->title) : OrderedJson(nullptr);
  return j;
}

// The monitors in physical pixels, as the placement works.
std::vector<ScreenRect> monitors_of(GdkDisplay* display) {
  std::vector<ScreenRect> out;
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor* m = gdk_display_get_monitor(display, i);
    GdkRectangle r;
    gdk_monitor_get_geometry(m, &r);
    int s = gdk_monitor_get_scale_factor(m);
    // Position and size are both multiplied by the monitor's own scale: 1920 by 1080 at scale 2
    // becomes 3840 by 2160.
    out.push_back({r.x * s, r.y * s, r.width * s, r.height * s});
  }
  return out;
}

}  // namespace

DesktopServices::DesktopServices(WebViewShell& shell, std::weak_ptr<ManagedStates> states)
    : shell_(shell),
      capture_bar_(shell.capture_bar()),
      states_(states),
      shortcuts_([states](const Shortcut& s, KeyState k) {
        // Holds its own weak pointer, so a shortcut that fires after the states are gone is
        // dropped. quit_ takes a reference to shortcuts_, which therefore has to stay declared
        // before it.
        if (auto held = states.lock()) on_global_shortcut(*held, s, k);
      }),
      autostart_(make_autostart()),
      quit_(shell, states, shortcuts_) {}

void DesktopServices::show_capture_bar(const std::string& mode) {
  // The mode is copied into the closure because the caller's string may be gone by the time the
  // main thread runs it.
  run_on_main([this, mode] { show_capture_bar_now(mode); });
}

void DesktopServices::show_capture_bar_now(const std::string& mode) {
  GtkWindow* bar = shell_.window("capture");
  auto states = states_.lock();
  auto state = states ? states->app_state() : nullptr;
  // A quit in progress must not bring the bar back.
  if (!bar || !state || state->quitting.load()) return;
  shell_.load_page("capture");  // shown before the main page's first frame: load it now
  {
    // Each showing starts out not sticky, so a focus-out can hide the bar again. This lock and the
    // settings lock are taken one after the other, never together.
    std::lock_guard lock(state->sticky_lock);
    state->sticky = false;
  }
  std::optional<std::string> active_id;
  {
    std::lock_guard lock(state->settings_lock);
    active_id = state->settings.active_context_id;
  }
  std::optional<Context> active;
  if (active_id) {
    // A context that cannot be loaded does not stop the showing: active stays empty and the
    // payload carries null for its id and title.
    auto loaded = with_reader(*state->vault.shared, [&](sql::Connection& c) { return load_context(c, *active_id); });
    if (loaded) active = std::move(*loaded);
  }

  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(bar));
  // Stays empty when the display has no seat, and the placement has to do without a pointer.
  std::optional<std::pair<double, double>> cursor;
  if (GdkSeat* seat = gdk_display_get_default_seat(display)) {
    gint x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(seat), nullptr, &x, &y);
    cursor = std::pair<double, double>(x, y);
  }
  gint w = 0, h = 0;
  gtk_window_get_size(bar, &w, &h);
  auto monitors = monitors_of(display);
  auto place = capture_bar_position(cursor, monitors, WindowSize{w, h});
  if (place)
    gtk_window_move(bar, place->x, place->y);
  else
    gtk_window_set_position(bar, GTK_WIN_POS_CENTER_ALWAYS);
  OrderedJson shown = bar_shown(mode, active);
  // Recorded before the window is mapped and the event sent, so a page that misses the event can
  // already ask for the payload.
  capture_bar_->shown(shown);
  gtk_widget_show(GTK_WIDGET(bar));
  gtk_window_present(bar);
  shell_.emit("mor://bar-shown", dump_compact(shown), "capture");
}

std::expected<void, std::string> DesktopServices::reveal_file(const std::filesystem::path& file) {
  return show_in_folder(file);
}

std::expected<void, std::string> DesktopServices::open_link(const std::string& url) { return open_with_default(url); }

std::expected<void, std::string> DesktopServices::open_path(const std::filesystem::path& file) {
  return open_file(file);
}

void DesktopServices::resize_capture_window(double height) {
  run_on_main([this, height] {
    if (GtkWindow* bar = shell_.window("capture")) {
      LogicalSize size = capture_bar_size(height);
      int w = static_cast<int>(size.width), h = static_cast<int>(size.height);
      // A window the user may not resize takes its content's size, and a web view's
      // never shrinks below the page it shows: the bar is sized by the program
      // instead, held at exactly that size so the user still cannot change it.
      GdkGeometry hints{};
      // Equal minimum and maximum fix the size. Fractions are cut off, so a height of 120.7
      // becomes 120.
      hints.min_width = hints.max_width = w;
      hints.min_height = hints.max_height = h;
      gtk_window_set_resizable(bar, TRUE);
      gtk_window_set_geometry_hints(bar, nullptr, &hints, GdkWindowHints(GDK_HINT_MIN_SIZE | GDK_HINT_MAX_SIZE));
      // A size of -1 clears the view's own request, which could otherwise hold the window larger
      // than the new size.
      if (GtkWidget* view = gtk_bin_get_child(GTK_BIN(bar))) gtk_widget_set_size_request(view, -1, -1);
      gtk_window_resize(bar, w, h);
    }
  });
}

void DesktopServices::hide_capture_window() {
  run_on_main([this] {
    // Hidden, not destroyed: the same window is used for the next showing.
    if (GtkWindow* bar = shell_.window("capture")) gtk_widget_hide(GTK_WIDGET(bar));
  });
}

}  // namespace mor::app
