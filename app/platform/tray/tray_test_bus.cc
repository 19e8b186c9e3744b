/*
 * Gives a test its own message bus and a main loop to wait on. SetUp starts the bus and then opens
 * host_ on it; TearDown closes host_ before stopping the bus. property() goes through call(),
 * which waits in run_until(), so other callbacks of the default context run while a reply is
 * pending.
 */
#include "app/platform/tray/tray_test_bus.h"

namespace mor::app::tray_testing {

namespace {

// Shorter than run_until's guard, so a reply always lands while we wait.
constexpr int kCallTimeoutMs = 15000;

}  // namespace

bool run_until(const std::function<bool()>& done) {
  bool expired = false;
  // The timer also wakes the blocking iteration below, which could otherwise sleep for ever when
  // nothing else happens.
  guint guard = g_timeout_add_seconds(
      20, [](gpointer flag) -> gboolean { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; }, &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // A guard that fired has removed itself; one still pending must go, as it points at the local
  // `expired`.
  if (!expired) g_source_remove(guard);
  return !expired;
}

void TrayBusTest::SetUp() {
  bus_ = g_test_dbus_new(G_TEST_DBUS_NONE);
  g_test_dbus_up(bus_);
  GError* error = nullptr;
  host_ = g_dbus_connection_new_for_address_sync(g_test_dbus_get_bus_address(bus_),
                                                 GDBusConnectionFlags(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                                                      G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
                                                 nullptr, nullptr, &error);
  ASSERT_NE(host_, nullptr) << error->message;
}

void TrayBusTest::TearDown() {
  if (host_) {
    g_dbus_connection_close_sync(host_, nullptr, nullptr);
    g_object_unref(host_);
  }
  g_test_dbus_down(bus_);
  g_object_unref(bus_);
}

tray_detail::VariantPtr TrayBusTest::call(const std::string& destination, const char* path, const char* interface,
                                          const char* method, GVariant* args, std::string* error) {
  struct Outcome {
    bool done = false;
    GVariant* reply = nullptr;
    std::string error;
  } outcome;
  // Asynchronous on purpose: the object called may live in this process and need this same loop to
  // answer, so a blocking call would wait for itself.
  g_dbus_connection_call(
      host_, destination.c_str(), path, interface, method, args, nullptr, G_DBUS_CALL_FLAGS_NONE, kCallTimeoutMs,
      nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        auto* out = static_cast<Outcome*>(data);
        GError* e = nullptr;
        out->reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &e);
        if (e) {
          out->error = e->message;
          g_error_free(e);
        }
        out->done = true;
      },
      &outcome);
  EXPECT_TRUE(run_until([&] { return outcome.done; })) << method << " got no answer";
  if (error) *error = outcome.error;
  return tray_detail::VariantPtr(outcome.reply);
}

tray_detail::VariantPtr TrayBusTest::property(const std::string& destination, const char* path, const char* interface,
                                              const char* name) {
  tray_detail::VariantPtr reply =
      call(destination, path, "org.freedesktop.DBus.Properties", "Get", g_variant_new("(ss)", interface, name));
  if (!reply) return nullptr;
  GVariant* value = nullptr;
  // "(v)" unwraps the variant and gives a new reference, which the returned pointer owns after
  // `reply` is released.
  g_variant_get(reply.get(), "(v)", &value);
  return tray_detail::VariantPtr(value);
}

}  // namespace mor::app::tray_testing
