// Registration with a StatusNotifierWatcher on a private bus: Debian's
// headless status-notifier-watcher, and a watcher of ours that refuses.
#include "app/platform/tray/tray.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "app/platform/tray/tray_test_bus.h"

namespace mor::app {
namespace {

using tray_detail::VariantPtr;
using tray_testing::run_until;

constexpr const char* kWatcher = "org.kde.StatusNotifierWatcher";

// The tray runs in this process, so getpid() gives the pid in its name. The suffix stays 1 for
// each test, also when earlier ones ran in the same process.
std::string our_name() { return "org.kde.StatusNotifierItem-" + std::to_string(::getpid()) + "-1"; }

TraySetup small_setup() { return {"app.example", "Example", "Example", "", {}, {{"open", "Open"}}}; }

// Runs a Tray against the private bus and records what it reports about the host. Order picks the
// scenario: a watcher set up before start() is there when the tray first looks, one launched later
// has to be noticed.
class TrayRegistrationTest : public tray_testing::TrayBusTest {
 protected:
  void start() {
    TrayHandlers handlers;
    handlers.host = [this](TrayHost host) { hosts_.push_back(host); };
    auto tray = Tray::start(small_setup(), std::move(handlers));
    ASSERT_TRUE(tray.has_value()) << tray.error();
    tray_ = std::move(*tray);
  }

  // The tray goes first, while the bus still runs and its handler's `this` is valid. The base
  // class comes last, because it closes host_, which holds the fake's object and name.
  void TearDown() override {
    tray_.reset();
    if (watcher_) {
      g_subprocess_force_exit(watcher_);
      g_subprocess_wait(watcher_, nullptr, nullptr);
      g_object_unref(watcher_);
    }
    if (fake_registration_) g_dbus_connection_unregister_object(host_, fake_registration_);
    if (fake_name_) g_bus_unown_name(fake_name_);
    if (fake_node_) g_dbus_node_info_unref(fake_node_);
    tray_testing::TrayBusTest::TearDown();
  }

  // A watcher that answers the first `refusals` registrations with an error.
  void start_refusing_watcher(int refusals) {
    refusals_ = refusals;
    fake_node_ = g_dbus_node_info_new_for_xml(
        "<node><interface name='org.kde.StatusNotifierWatcher'>"
        "<method name='RegisterStatusNotifierItem'><arg type='s' direction='in'/></method>"
        "</interface></node>",
        nullptr);
    static const GDBusInterfaceVTable vtable = {[](GDBusConnection*, const char*, const char*, const char*, const char*,
                                                   GVariant* args, GDBusMethodInvocation* invocation, gpointer self) {
                                                  auto* test = static_cast<TrayRegistrationTest*>(self);
                                                  const char* service = nullptr;
                                                  // "&s" lends a pointer into `args`, so the text is
                                                  // copied into offered_ below.
                                                  g_variant_get(args, "(&s)", &service);
                                                  test->offered_.emplace_back(service);
                                                  // The call at hand is already counted: with
                                                  // refusals_ = 1 the first call gives 1 <= 1 and is
                                                  // refused, the second gives 2 <= 1, false, and is
                                                  // accepted.
                                                  if (static_cast<int>(test->offered_.size()) <= test->refusals_)
                                                    return g_dbus_method_invocation_return_dbus_error(
                                                        invocation, "org.example.Refused", "not now");
                                                  g_dbus_method_invocation_return_value(invocation, nullptr);
                                                },
                                                nullptr,
                                                nullptr,
                                                {}};
    // The object is in place before the name is claimed, so a tray that sees the name appear can
    // call it at once.
    fake_registration_ = g_dbus_connection_register_object(host_, "/StatusNotifierWatcher", fake_node_->interfaces[0],
                                                           &vtable, this, nullptr, nullptr);
    ASSERT_NE(fake_registration_, 0u);
    fake_name_ = g_bus_own_name_on_connection(
        host_, kWatcher, G_BUS_NAME_OWNER_FLAGS_NONE,
        [](GDBusConnection*, const char*, gpointer owned) { *static_cast<bool*>(owned) = true; }, nullptr, &fake_owned_,
        nullptr);
    // The name is granted on the main loop. Waiting here lets a tray started next find the watcher
    // present, so its first report is about the registration.
    ASSERT_TRUE(run_until([&] { return fake_owned_; }));
  }

  std::unique_ptr<Tray> tray_;
  std::vector<TrayHost> hosts_;
  GSubprocess* watcher_ = nullptr;
  GDBusNodeInfo* fake_node_ = nullptr;
  guint fake_registration_ = 0;
  guint fake_name_ = 0;
  bool fake_owned_ = false;
  int refusals_ = 0;
  std::vector<std::string> offered_;
};

TEST_F(TrayRegistrationTest, RegistersWithTheWatcherOnceItAppears) {
  start();
  // The first report has to come before the watcher is launched; the count of two below relies on
  // it.
  ASSERT_TRUE(run_until([&] { return !hosts_.empty(); }));
  EXPECT_EQ(hosts_, std::vector<TrayHost>{TrayHost::none});

  std::string announced;
  // Subscribed before the watcher runs, so its signal cannot be missed; the null sender matches
  // whoever emits it.
  guint subscription = g_dbus_connection_signal_subscribe(
      host_, nullptr, kWatcher, "StatusNotifierItemRegistered", "/StatusNotifierWatcher", nullptr,
      G_DBUS_SIGNAL_FLAGS_NONE,
      [](GDBusConnection*, const char*, const char*, const char*, const char*, GVariant* args, gpointer out) {
        const char* service = nullptr;
        g_variant_get(args, "(&s)", &service);
        *static_cast<std::string*>(out) = service;
      },
      &announced, nullptr);

  GError* error = nullptr;
  // The child finds the private bus through DBUS_SESSION_BUS_ADDRESS, which g_test_dbus_up set in
  // this process's environment.
  watcher_ = g_subprocess_new(GSubprocessFlags(G_SUBPROCESS_FLAGS_STDOUT_SILENCE | G_SUBPROCESS_FLAGS_STDERR_SILENCE),
                              &error, "status-notifier-watcher", nullptr);
  ASSERT_NE(watcher_, nullptr) << error->message << " (scripts/setup.sh installs haskell-status-notifier-item-utils)";

  // The tray's report and the signal to host_ may come in either order, so both are awaited.
  ASSERT_TRUE(run_until([&] { return hosts_.size() == 2 && !announced.empty(); }));
  g_dbus_connection_signal_unsubscribe(host_, subscription);
  EXPECT_EQ(hosts_.back(), TrayHost::registered);
  EXPECT_EQ(tray_->bus_name(), our_name());
  EXPECT_NE(announced.find(our_name()), std::string::npos) << announced;

  VariantPtr items = property(kWatcher, "/StatusNotifierWatcher", kWatcher, "RegisteredStatusNotifierItems");
  ASSERT_TRUE(items);
  ASSERT_EQ(g_variant_n_children(items.get()), 1u);
  const char* item = nullptr;
  g_variant_get_child(items.get(), 0, "&s", &item);
  EXPECT_NE(std::string(item).find(our_name()), std::string::npos) << item;

  // Killing the process drops its bus connection, and the name with it; the tray has to notice
  // that.
  g_subprocess_force_exit(watcher_);
  ASSERT_TRUE(run_until([&] { return hosts_.size() == 3; }));
  EXPECT_EQ(hosts_.back(), TrayHost::none);
}

// The refusal itself is not reported: hosts_ holds the final result alone, while offered_ shows
// the same name given twice.
TEST_F(TrayRegistrationTest, ARefusedRegistrationIsTriedOnceMore) {
  start_refusing_watcher(1);
  start();
  ASSERT_TRUE(run_until([&] { return !hosts_.empty(); }));
  EXPECT_EQ(hosts_, std::vector<TrayHost>{TrayHost::registered});
  EXPECT_EQ(offered_, (std::vector<std::string>{our_name(), our_name()}));
}

// Both calls are refused (1 <= 2, then 2 <= 2), and `none` is reported once.
TEST_F(TrayRegistrationTest, TwoRefusalsMeanNoHost) {
  start_refusing_watcher(2);
  start();
  ASSERT_TRUE(run_until([&] { return !hosts_.empty(); }));
  EXPECT_EQ(hosts_, std::vector<TrayHost>{TrayHost::none});
  EXPECT_EQ(offered_.size(), 2u);
}

}  // namespace
}  // namespace mor::app
