/*
 * Puts the tray on the session bus and keeps it registered with whichever watcher is running.
 * Tray::start exports the item and the menu, then asks for a bus name; once that is won or lost,
 * State watches for the watcher and registers with it. Later steps are GLib callbacks that get the
 * State's address as user data, so it stays on the heap and its destructor must cancel whatever is
 * outstanding. Each outcome goes through report, which passes on only changes.
 */
#include "app/platform/tray/tray.h"

#include <unistd.h>

#include <optional>
#include <utility>

#include "app/platform/tray/dbus_menu.h"
#include "app/platform/tray/gio_handles.h"
#include "app/platform/tray/status_notifier_item.h"

namespace mor::app {

using tray_detail::DbusMenu;
using tray_detail::ErrorPtr;
using tray_detail::GObjectPtr;
using tray_detail::StatusNotifierItem;
using tray_detail::VariantPtr;

namespace {

constexpr const char* kWatcherName = "org.kde.StatusNotifierWatcher";
constexpr const char* kWatcherPath = "/StatusNotifierWatcher";
constexpr int kRegisterAttempts = 2;  // the first and one retry
// A watcher may take its name before its object is there; give it a moment.
constexpr guint kRetryDelayMs = 500;

}  // namespace

struct Tray::State {
  TrayHandlers handlers;
  GObjectPtr<GDBusConnection> bus;
  std::unique_ptr<StatusNotifierItem> item;
  std::unique_ptr<DbusMenu> menu;
  std::string registered_as;  // the name the watcher is given
  guint own_id = 0;
  guint watch_id = 0;
  guint idle_id = 0;
  guint retry_id = 0;
  GObjectPtr<GCancellable> pending;  // the registration in flight
  int attempts = 0;
  // Empty until the first report, so even a first outcome of none reaches the handler.
  std::optional<TrayHost> reported;

  // Stops the sources and watches that hold this address before any member goes. A cancelled call
  // still completes later, which is why on_registered checks for cancellation before it touches
  // self.
  ~State() {
    if (pending) g_cancellable_cancel(pending.get());
    if (idle_id != 0) g_source_remove(idle_id);
    if (retry_id != 0) g_source_remove(retry_id);
    if (watch_id != 0) g_bus_unwatch_name(watch_id);
    if (own_id != 0) g_bus_unown_name(own_id);
  }

  void report(TrayHost host) {
    // An empty optional equals no host, so the first report always passes.
    if (reported == host) return;
    reported = host;
    if (handlers.host) handlers.host(host);
  }

  void watch_for_watcher(std::string name) {
    // Name acquired and name lost can both arrive over time; the first one fixes the registered
    // name and the watch.
    if (watch_id != 0) return;
    registered_as = std::move(name);
    watch_id = g_bus_watch_name_on_connection(bus.get(), kWatcherName, G_BUS_NAME_WATCHER_FLAGS_NONE,
                                              &State::on_watcher_appeared, &State::on_watcher_vanished, this, nullptr);
  }

  void stop_pending() {
    if (pending) g_cancellable_cancel(pending.get());
    pending.reset();
    if (retry_id != 0) g_source_remove(retry_id);
    retry_id = 0;
  }

  // Clears the earlier call and timer first, so at most one registration is in flight.
  void send_register() {
    stop_pending();
    pending.reset(g_cancellable_new());
    ++attempts;
    g_dbus_connection_call(bus.get(), kWatcherName, kWatcherPath, kWatcherName, "RegisterStatusNotifierItem",
                           g_variant_new("(s)", registered_as.c_str()), nullptr, G_DBUS_CALL_FLAGS_NONE, -1,
                           pending.get(), &State::on_registered, this);
  }

  static void on_name_acquired(GDBusConnection*, const char* name, gpointer self) {
    static_cast<State*>(self)->watch_for_watcher(name);
  }

  // Someone else holds our name (or the bus went away): the unique name will do.
  static void on_name_lost(GDBusConnection* bus, const char*, gpointer self) {
    // A null bus means there is no connection left to take a unique name from or to watch on.
    if (bus) static_cast<State*>(self)->watch_for_watcher(g_dbus_connection_get_unique_name(bus));
  }

  static void on_watcher_appeared(GDBusConnection*, const char*, const char*, gpointer self) {
    auto* state = static_cast<State*>(self);
    // Each new owner of the watcher name gets its full two attempts.
    state->attempts = 0;
    state->send_register();
  }

  static void on_watcher_vanished(GDBusConnection*, const char*, gpointer self) {
    auto* state = static_cast<State*>(self);
    // Otherwise a retry could still go out to a watcher that has left.
    state->stop_pending();
    state->report(TrayHost::none);
  }

  static void on_registered(GObject* bus, GAsyncResult* result, gpointer self) {
    GError* raw = nullptr;
    VariantPtr reply(g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &raw));
    ErrorPtr error(raw);
    // Cancelled: the tray is gone or a newer call replaced this one.
    if (error && g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_CANCELLED)) return;
    auto* state = static_cast<State*>(self);
    state->pending.reset();
    if (reply) return state->report(TrayHost::registered);
    // After the first failure attempts is 1, below 2, so the timer is set; after the second it is
    // 2 and the host is reported as none.
    if (state->attempts < kRegisterAttempts) {
      state->retry_id = g_timeout_add(kRetryDelayMs, &State::on_retry, state);
      return;
    }
    state->report(TrayHost::none);
  }

  static gboolean on_retry(gpointer self) {
    auto* state = static_cast<State*>(self);
    // Cleared first, because send_register calls stop_pending, which would otherwise remove the
    // source now running.
    state->retry_id = 0;
    state->send_register();
    return G_SOURCE_REMOVE;
  }

  static gboolean on_no_bus(gpointer self) {
    auto* state = static_cast<State*>(self);
    state->idle_id = 0;
    state->report(TrayHost::none);
    return G_SOURCE_REMOVE;
  }
};

Tray::Tray(std::unique_ptr<State> state) : state_(std::move(state)) {}
Tray::~Tray() = default;

std::expected<std::unique_ptr<Tray>, std::string> Tray::start(TraySetup setup, TrayHandlers handlers) {
  auto state = std::make_unique<State>();
  state->handlers = std::move(handlers);
  GError* raw = nullptr;
  state->bus.reset(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
  ErrorPtr no_bus(raw);
  if (!state->bus) {  // no host can show us then; the program goes on
    // Put off to an idle callback so that start returns before the host handler runs. Moving the
    // unique_ptr below leaves the State's address unchanged.
    state->idle_id = g_idle_add(&State::on_no_bus, state.get());
    return std::unique_ptr<Tray>(new Tray(std::move(state)));
  }
  auto item = StatusNotifierItem::export_on(state->bus.get(), setup, state->handlers.activate);
  if (!item) return std::unexpected(item.error());
  state->item = std::move(*item);
  auto menu = DbusMenu::export_on(state->bus.get(), std::move(setup.menu), state->handlers.menu);
  if (!menu) return std::unexpected(menu.error());
  state->menu = std::move(*menu);

  // For process 4321 this gives org.kde.StatusNotifierItem-4321-1.
  std::string name = "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1";
  // Asked for after both exports, so the objects are in place when a watcher hears of the name.
  // Without queueing, a taken name leads to on_name_lost and the unique name.
  state->own_id = g_bus_own_name_on_connection(state->bus.get(), name.c_str(), G_BUS_NAME_OWNER_FLAGS_DO_NOT_QUEUE,
                                               &State::on_name_acquired, &State::on_name_lost, state.get(), nullptr);
  return std::unique_ptr<Tray>(new Tray(std::move(state)));
}

void Tray::set_tooltip(std::string tooltip) {
  // Without a bus there is no item, and the change is dropped.
  if (state_->item) state_->item->set_tooltip(std::move(tooltip));
}

void Tray::set_title(std::string title) {
  if (state_->item) state_->item->set_title(std::move(title));
}

const std::string& Tray::bus_name() const { return state_->registered_as; }

}  // namespace mor::app
