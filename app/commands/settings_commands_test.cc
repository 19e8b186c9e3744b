/*
 * Drives the settings and window commands through the real dispatcher and its thread pool, with a
 * fake shell in place of the desktop. A change of shortcut touches three things that must agree:
 * what is registered, the settings in memory and the settings file. The tests look at each of them
 * after success, refusal and failure. The fake's list of calls also shows the order in which
 * shortcuts are released and registered. Commands run on pool threads, so replies come back
 * through promises and the settings are read under their lock.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fmt/format.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <future>
#include <set>

#include "app/commands/dispatcher.h"
#include "app/commands/fake_shell_services.h"
#include "app/commands/settings_view.h"
#include "app/commands/shortcut_registration.h"
#include "app/settings/device_settings_file.h"
#include "app/state/app_state.h"
#include "core/vault/vault_info.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

using Calls = std::vector<std::string>;
using Registered = std::set<std::string>;

// The settings commands through the command table, on a real settings file,
// with the fake shell.
class SettingsCommands : public ::testing::Test {
 protected:
  // Members are built in the order of their declaration, so the table and the pool, declared above
  // the dispatcher, are ready when it receives them.
  SettingsCommands() : table_(std::make_shared<CommandTable>(build_command_table())), dispatcher_(table_, pool_) {}

  // Setup as the program runs it: the state, the shell, the start-up registration.
  void start(bool tutorial = false, bool with_shell = true) {
    // Failures that should happen at start-up must be arranged on the fake before this is called.
    // The settings come before the vault, because opening the vault needs the device id they hold.
    state_ = std::make_shared<AppState>();
    state_->settings_path = dir_ / "config" / "device.json";
    // Also leaves a settings file on disk when there was none, which the tests that compare the
    // file before and after rely on.
    state_->settings = *load_device_settings(state_->settings_path);
    state_->vault = *open_vault(dir_ / "vault", state_->settings.device_id);
    state_->tutorial = tutorial;
    states_->manage(state_);
    // Without a shell nothing is registered at start-up, and commands that need one must refuse.
    if (!with_shell) return;
    states_->manage_shell(shell_);
    ::testing::internal::CaptureStderr();
    register_startup_shortcuts(*state_, shell_->shortcuts());
    startup_stderr_ = ::testing::internal::GetCapturedStderr();
    // Drops the start-up registrations from the list of calls, not the registrations themselves,
    // so a test sees just the calls its own commands cause.
    shell_->shortcuts().clear_calls();
  }

  // Turns the asynchronous command into a blocking one. The callback refers to the promise on this
  // stack frame, which is sound because the function does not return before the reply has arrived.
  CommandReply call(std::string name, Json args = Json::object()) {
    std::promise<CommandReply> done;
    auto future = done.get_future();
    CommandCall c{std::move(name), std::move(args), "main", states_,
                  [&done](CommandReply r) { done.set_value(std::move(r)); }};
    EXPECT_TRUE(dispatcher_.dispatch_command(std::move(c)));
    return future.get();
  }
  OrderedJson ok(const std::string& name, Json args = Json::object()) {
    CommandReply r = call(name, std::move(args));
    EXPECT_TRUE(r.ok) << name << ": " << std::get<OrderedJson>(r.value).dump();
    return std::get<OrderedJson>(r.value);
  }
  // The message of a "shell" error.
  std::string refused(const std::string& name, Json args = Json::object()) {
    CommandReply r = call(name, std::move(args));
    EXPECT_FALSE(r.ok) << name;
    const auto& v = std::get<OrderedJson>(r.value);
    // Argument and state errors are bare strings. Returning them with a prefix makes the caller's
    // comparison fail with a readable text instead of an exception.
    if (!v.is_object()) return "not a command error: " + v.dump();
    EXPECT_EQ(v.value("code", ""), "shell");
    return v.value("message", "");
  }
  OrderedJson set_shortcut(std::string which, std::string text) {
    return ok("settings_set_shortcut", {{"which", which}, {"shortcut", text}});
  }
  std::string refuse_shortcut(std::string which, std::string text) {
    return refused("settings_set_shortcut", {{"which", which}, {"shortcut", text}});
  }
  // Parses the file afresh each time, so it shows what the next start would load and not what
  // memory holds.
  DeviceSettings on_disk() const { return *read_device_settings(*read_file_text()); }
  std::optional<std::string> read_file_text() const {
    std::ifstream in(dir_ / "config" / "device.json");
    if (!in) return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Returns a copy taken under the lock, since a command may be changing the settings on a pool
  // thread.
  DeviceSettings in_memory() {
    std::lock_guard lock(state_->settings_lock);
    return state_->settings;
  }
  FakeGlobalShortcuts& shortcuts() { return shell_->shortcuts(); }

  testing::TempDir dir_;
  // Two threads are the least that the test of simultaneous changes needs: one is held inside a
  // registration while the other runs the second command.
  asio::thread_pool pool_{2};
  std::shared_ptr<ManagedStates> states_ = std::make_shared<ManagedStates>();
  // Shared so that tests can still steer the fake after the commands have been given it.
  std::shared_ptr<FakeShellServices> shell_ = std::make_shared<FakeShellServices>(states_);
  std::shared_ptr<CommandTable> table_;
  Dispatcher dispatcher_;
  // Empty until start() runs; the test of the missing state depends on that.
  std::shared_ptr<AppState> state_;
  std::string startup_stderr_;
};

TEST_F(SettingsCommands, TheViewHasEveryKeyInOrder) {
  start();
  shell_->autostart().set_enabled(true);
  OrderedJson view = ok("settings_get");
  std::vector<std::string> keys;
  // OrderedJson keeps keys in the order they were inserted, so this list shows the order the page
  // receives.
  for (const auto& [key, value] : view.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"capture_shortcut", "default_capture_shortcut", "capture_error",
                                            "switch_shortcut", "default_switch_shortcut", "switch_error",
                                            "active_context_id", "autostart", "autostart_available",
                                            "autostart_hidden", "vault_path", "device_id", "app_version",
                                            "platform_note"}));
  EXPECT_EQ(view["capture_shortcut"], "Ctrl+Shift+Space");
  EXPECT_EQ(view["default_capture_shortcut"], "Ctrl+Shift+Space");
  EXPECT_TRUE(view["capture_error"].is_null());
  EXPECT_EQ(view["switch_shortcut"], "Ctrl+Shift+J");
  EXPECT_EQ(view["default_switch_shortcut"], "Ctrl+Shift+J");
  EXPECT_TRUE(view["switch_error"].is_null());
  EXPECT_TRUE(view["active_context_id"].is_null());
  EXPECT_EQ(view["autostart"], true);
  EXPECT_EQ(view["autostart_available"], true);
  EXPECT_EQ(view["autostart_hidden"], true);
  EXPECT_EQ(view["vault_path"], path_display_text(dir_ / "vault"));
  EXPECT_EQ(view["device_id"], in_memory().device_id);
  EXPECT_EQ(view["app_version"], "0.1.0");
  EXPECT_TRUE(view["platform_note"].is_null());
  // The view only reports texts; this shows that start-up really registered both of them.
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Shift+Space", "Ctrl+Shift+J"}));
}

TEST_F(SettingsCommands, AnAutostartThatCannotBeReadShowsOff) {
  start();
  shell_->autostart().set_enabled(true);
  // The fake is switched on but cannot be read. The view then says off and still succeeds, so one
  // unreadable service does not block the whole dialog.
  shell_->autostart().fail_reads("no such bus");
  EXPECT_EQ(ok("settings_get")["autostart"], false);
}

TEST_F(SettingsCommands, ANewShortcutIsTrimmedRegisteredAndStored) {
  start();
  // Blanks and the tab around the text are removed before it is registered, stored or shown.
  OrderedJson view = set_shortcut("capture", "  Ctrl+Alt+K \t");
  EXPECT_EQ(view["capture_shortcut"], "Ctrl+Alt+K");
  EXPECT_TRUE(view["capture_error"].is_null());
  EXPECT_EQ(on_disk().capture_shortcut, "Ctrl+Alt+K");
  // The old shortcut is released before the new one is registered, and the switch shortcut is not
  // touched at all.
  EXPECT_EQ(shortcuts().calls(), (Calls{"unregister Ctrl+Shift+Space", "register Ctrl+Alt+K"}));
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Alt+K", "Ctrl+Shift+J"}));

  view = set_shortcut("switch", "Super+F5");
  EXPECT_EQ(view["switch_shortcut"], "Super+F5");
  EXPECT_EQ(on_disk().switch_shortcut, "Super+F5");
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Alt+K", "Super+F5"}));
}

// Each case must leave the file, the memory and the registrations as they were. All run in one
// session, so a change that slipped through would also disturb the cases after it.
TEST_F(SettingsCommands, RefusalsChangeNothing) {
  start();
  struct Case {
    const char* which;
    const char* shortcut;
    const char* message;
  };
  // Names are matched exactly, so Capture is unknown. Messages quote the text as typed, without
  // the blanks around it. The clash is judged by the parsed keys: ctrl+shift+j equals the stored
  // Ctrl+Shift+J, though the letters differ in case.
  const Case cases[] = {
      {"other", "Ctrl+Alt+K", "unknown shortcut"},
      {"Capture", "Ctrl+Alt+K", "unknown shortcut"},
      {"capture", "  ctrl+shift+j ",
       "ctrl+shift+j is already used for the other shortcut. Each shortcut does one thing."},
      {"switch", "Ctrl+Shift+SPACE",
       "Ctrl+Shift+SPACE is already used for the other shortcut. Each shortcut does one thing."},
      // The same keys written in another order are the same shortcut.
      {"capture", "Shift+Ctrl+J", "Shift+Ctrl+J is already used for the other shortcut. Each shortcut does one thing."},
      {"switch", "shift + CTRL + space",
       "shift + CTRL + space is already used for the other shortcut. Each shortcut does one thing."},
      {"capture", "", "The capture shortcut can't be empty."},
      {"capture", " \t ", "The capture shortcut can't be empty."},
      {"capture", " Ctrl+Nope ", "'Ctrl+Nope' is not a valid shortcut (unknown key \"Nope\")"},
      {"switch", "Ctrl+Shift", "'Ctrl+Shift' is not a valid shortcut (no key after the modifiers)"},
  };
  const std::string file_before = *read_file_text();
  for (const auto& c : cases) {
    EXPECT_EQ(refuse_shortcut(c.which, c.shortcut), c.message) << c.which << " " << c.shortcut;
    EXPECT_EQ(*read_file_text(), file_before);
    EXPECT_EQ(in_memory().capture_shortcut, "Ctrl+Shift+Space");
    EXPECT_EQ(in_memory().switch_shortcut, "Ctrl+Shift+J");
    // No call at all is a stronger demand than an unchanged set: a text that cannot be parsed must
    // be refused before the old shortcut is released.
    EXPECT_TRUE(shortcuts().calls().empty()) << c.which << " " << c.shortcut;
  }
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Shift+Space", "Ctrl+Shift+J"}));
}

// Two changes sent at once that ask for the same keys: the second one is
// checked against the first one's result, never against what was stored before.
TEST_F(SettingsCommands, TwoChangesAtOnceCannotBothTakeTheSameKeys) {
  start();
  // The first promise reports that the first change has reached its registration; the second lets
  // it continue.
  std::promise<void> first_registering, go_on;
  std::shared_future<void> released = go_on.get_future().share();
  std::atomic<int> registrations{0};
  shortcuts().before_register([&](const std::string&) {
    // Only the first registration is held. A later one returns at once, as setting the promise a
    // second time would throw.
    if (registrations++ > 0) return;
    first_registering.set_value();
    released.wait();
  });
  auto send = [&](std::string which) {
    // The promise is shared with the callback because this function returns before the reply
    // arrives, unlike call().
    auto reply = std::make_shared<std::promise<CommandReply>>();
    auto answered = reply->get_future();
    CommandCall c{"settings_set_shortcut", Json{{"which", which}, {"shortcut", "Ctrl+Alt+K"}}, "main", states_,
                  [reply](CommandReply r) { reply->set_value(std::move(r)); }};
    EXPECT_TRUE(dispatcher_.dispatch_command(std::move(c)));
    return answered;
  };
  auto capture = send("capture");
  // From here the first change is known to be inside its registration, where it holds
  // shortcut_change_lock and has not yet stored its result. Sending the second one earlier would
  // leave their order to chance.
  first_registering.get_future().wait();
  auto switch_ = send("switch");
  // Time for the second change to run into the first: a stalled machine can
  // only make this pass wrongly, never fail wrongly.
  switch_.wait_for(std::chrono::milliseconds(300));
  // The second change must be waiting for the lock. Had it gone on, it would have compared its
  // keys with the old capture shortcut, found no clash and registered them too.
  EXPECT_EQ(registrations.load(), 1) << "the second change registered while the first was registering";
  // Must come before the replies are awaited, because the first command cannot finish until it is
  // released.
  go_on.set_value();

  CommandReply first = capture.get(), second = switch_.get();
  EXPECT_TRUE(first.ok);
  ASSERT_FALSE(second.ok);
  EXPECT_EQ(std::get<OrderedJson>(second.value)["message"],
            "Ctrl+Alt+K is already used for the other shortcut. Each shortcut does one thing.");
  EXPECT_EQ(in_memory().capture_shortcut, "Ctrl+Alt+K");
  EXPECT_EQ(in_memory().switch_shortcut, "Ctrl+Shift+J");
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Alt+K", "Ctrl+Shift+J"}));
}

// The swap gives up the old shortcut before trying the new one, so a failure has to end with the
// old one registered again.
TEST_F(SettingsCommands, AShortcutHeldElsewhereFailsAndTheOldOneStillWorks) {
  start();
  shortcuts().hold_elsewhere("Ctrl+Alt+K");
  EXPECT_EQ(refuse_shortcut("capture", "Ctrl+Alt+K"),
            "Could not register Ctrl+Alt+K: the key is taken. Another application may be using it.");
  EXPECT_EQ(in_memory().capture_shortcut, "Ctrl+Shift+Space");
  EXPECT_EQ(on_disk().capture_shortcut, "Ctrl+Shift+Space");
  // A refused change is reported once in its reply. It is not kept as an error of the shortcut,
  // which still works.
  EXPECT_TRUE(ok("settings_get")["capture_error"].is_null());
  // Pressing the old keys proves that their action came back too, not just their name in the
  // registered set.
  ASSERT_TRUE(shortcuts().press("Ctrl+Shift+Space"));
  EXPECT_EQ(shell_->shown(), std::vector<std::string>{"capture"});
}

TEST_F(SettingsCommands, AStartupFailureIsShownUntilTheShortcutIsSet) {
  // Done before start(), so it is the start-up registration that fails.
  shortcuts().hold_elsewhere("Ctrl+Shift+J");
  start();
  const std::string error = "Could not register Ctrl+Shift+J: the key is taken. Another application may be using it.";
  // A failed registration does not stop the start: it is written to the error stream, and the view
  // shows the same text.
  EXPECT_EQ(startup_stderr_, "[moraine] " + error + "\n");
  OrderedJson view = ok("settings_get");
  EXPECT_EQ(view["switch_error"], error);
  EXPECT_TRUE(view["capture_error"].is_null());

  // While an error is recorded for a shortcut, it counts as not registered, so the change has
  // nothing to release. Success then clears the error.
  view = set_shortcut("switch", "Ctrl+Alt+J");
  EXPECT_EQ(shortcuts().calls(), Calls{"register Ctrl+Alt+J"});  // the old one was never registered
  EXPECT_TRUE(view["switch_error"].is_null());
  EXPECT_EQ(view["switch_shortcut"], "Ctrl+Alt+J");
}

TEST_F(SettingsCommands, AnEmptySwitchShortcutTurnsItOff) {
  start();
  // Blanks are trimmed to an empty text, which is allowed for the switch shortcut though not for
  // the capture one.
  OrderedJson view = set_shortcut("switch", "  ");
  EXPECT_EQ(view["switch_shortcut"], "");
  EXPECT_EQ(shortcuts().calls(), Calls{"unregister Ctrl+Shift+J"});
  EXPECT_EQ(shortcuts().registered(), Registered{"Ctrl+Shift+Space"});
  EXPECT_EQ(on_disk().switch_shortcut, "");

  // The next start registers nothing for it.
  FakeGlobalShortcuts next;
  AppState restarted;
  // A fresh state and a fresh fake stand for the next run; the settings file is all they share
  // with this one.
  restarted.settings = *load_device_settings(dir_ / "config" / "device.json");
  register_startup_shortcuts(restarted, next);
  EXPECT_EQ(next.calls(), Calls{"register Ctrl+Shift+Space"});
  // An empty shortcut is a choice, so skipping it must not be recorded as a failure.
  EXPECT_FALSE(restarted.shortcut_errors.has("switch"));
}

// The registration has changed once the swap succeeded; a settings file that
// cannot be written must not leave the old failure text behind, which would
// claim the new shortcut is not registered (and skip releasing it next time).
TEST_F(SettingsCommands, AWriteFailureAfterASuccessfulSwapLeavesNoStaleError) {
  // The default capture shortcut fails at start-up, which provides the old error that the change
  // has to clear.
  shortcuts().hold_elsewhere("Ctrl+Shift+Space");
  start();
  ASSERT_TRUE(ok("settings_get")["capture_error"].is_string());
  const std::string file_before = *read_file_text();
  ::chmod((dir_ / "config" / "device.json").c_str(), 0444);

  // The registration succeeds first and the write fails after it, so the command is refused
  // although the new shortcut already works.
  const std::string message = refuse_shortcut("capture", "Ctrl+Alt+K");
  EXPECT_EQ(message, CoreError::io(std::make_error_code(std::errc::permission_denied)).display());
  EXPECT_EQ(*read_file_text(), file_before);
  // Memory follows the registration and not the file: the new keys are in use for this run, while
  // the file still names the old ones.
  EXPECT_EQ(in_memory().capture_shortcut, "Ctrl+Alt+K");
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Alt+K", "Ctrl+Shift+J"}));
  EXPECT_TRUE(ok("settings_get")["capture_error"].is_null());

  // The next change releases the shortcut that is registered now.
  ::chmod((dir_ / "config" / "device.json").c_str(), 0644);
  shortcuts().clear_calls();
  set_shortcut("capture", "Ctrl+Alt+L");
  // The release in this list is the real proof. Had the old error stayed, the command would have
  // taken Ctrl+Alt+K for unregistered and left it behind as a third shortcut.
  EXPECT_EQ(shortcuts().calls(), (Calls{"unregister Ctrl+Alt+K", "register Ctrl+Alt+L"}));
  EXPECT_EQ(shortcuts().registered(), (Registered{"Ctrl+Alt+L", "Ctrl+Shift+J"}));
}

TEST_F(SettingsCommands, TheTutorialChangesNothingAndSaysSo) {
  start(/*tutorial=*/true);
  EXPECT_EQ(refuse_shortcut("capture", "Ctrl+Alt+K"),
            "Global shortcuts are changed from your own workspace, not from the tutorial.");
  // The tutorial is checked before the name and the text, so even a request that is wrong in
  // itself gets this answer.
  EXPECT_EQ(refuse_shortcut("nonsense", ""),
            "Global shortcuts are changed from your own workspace, not from the tutorial.");
  EXPECT_EQ(refused("settings_set_autostart", {{"enabled", true}}),
            "Launch at login cannot be changed from the tutorial.");
  EXPECT_TRUE(shortcuts().calls().empty());
  // Reading the settings is still allowed in the tutorial; only the changes are refused.
  EXPECT_EQ(ok("settings_get")["autostart"], false);
  OrderedJson view = ok("settings_get");
  EXPECT_EQ(view["autostart_available"], false);
  EXPECT_EQ(view["platform_note"],
            "This is the tutorial, with example data in a database of its own: nothing you do here touches your own "
            "data. The global shortcuts are the same as in your own workspace and work with the example data; change "
            "them there. Closing the window takes you back to your own workspace.");
}

TEST_F(SettingsCommands, AutostartIsSetAndReadBack) {
  start();
  // The reply is a newly built view, so its value is read back from the service and not echoed
  // from the argument.
  EXPECT_EQ(ok("settings_set_autostart", {{"enabled", true}})["autostart"], true);
  EXPECT_EQ(shell_->autostart().is_enabled(), true);
  EXPECT_EQ(ok("settings_set_autostart", {{"enabled", false}})["autostart"], false);
  EXPECT_EQ(shell_->autostart().is_enabled(), false);

  shell_->autostart().fail_changes("the autostart folder is read-only");
  EXPECT_EQ(refused("settings_set_autostart", {{"enabled", true}}), "the autostart folder is read-only");
  // The last successful change had switched it off, and the failed one leaves it so.
  EXPECT_EQ(shell_->autostart().is_enabled(), false);
}

TEST_F(SettingsCommands, ALoginStartStaysHiddenOnlyWhereATrayShowsTheProgram) {
  struct Case {
    bool tray_shown;
    LoginStart start;
  };
  // The third case repeats the first, so the mode goes from hidden to shown and back. That shows
  // it is decided again at each enabling and not kept from the first time.
  const Case cases[] = {{true, LoginStart::hidden}, {false, LoginStart::shown}, {true, LoginStart::hidden}};
  start();
  for (const auto& c : cases) {
    shell_->set_tray_shown(c.tray_shown);
    EXPECT_EQ(ok("settings_get")["autostart_hidden"], c.tray_shown);
    OrderedJson view = ok("settings_set_autostart", {{"enabled", true}});
    EXPECT_EQ(view["autostart"], true);
    EXPECT_EQ(view["autostart_hidden"], c.tray_shown);
    // The view's flag and the mode passed to the autostart service must agree, or the dialog would
    // promise something the next login does not do.
    EXPECT_EQ(shell_->autostart().start(), c.start) << c.tray_shown;
  }
}

TEST_F(SettingsCommands, WithoutAShellTheViewStillAnswers) {
  start(/*tutorial=*/false, /*with_shell=*/false);
  // A missing shell makes the view answer with off values, whereas the commands that would change
  // something refuse.
  EXPECT_EQ(ok("settings_get")["autostart"], false);
  EXPECT_EQ(ok("settings_get")["autostart_hidden"], false);
  EXPECT_EQ(refuse_shortcut("capture", "Ctrl+Alt+K"), "Global shortcuts are not available in this program.");
  EXPECT_EQ(refused("settings_set_autostart", {{"enabled", true}}), "Launch at login is not available in this program.");
  // The refusal comes before the settings are touched, so a shortcut that could not be registered
  // is not stored either.
  EXPECT_EQ(in_memory().capture_shortcut, "Ctrl+Shift+Space");
}

TEST_F(SettingsCommands, BeforeSetupTheStateIsMissing) {
  for (const char* name : {"settings_get", "settings_set_shortcut", "settings_set_autostart"}) {
    // One set of arguments holds the keys of all three commands. The state is asked for before any
    // argument is read, so its absence is what each reports, as bare text.
    CommandReply r = call(name, {{"which", "capture"}, {"shortcut", "Ctrl+Alt+K"}, {"enabled", true}});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(std::get<OrderedJson>(r.value), fmt::format("`state` of command `{}` is not ready yet; try again", name));
  }
}

}  // namespace
}  // namespace mor::app

namespace mor::app {
namespace {

// Sets up its own dispatcher and state, as one long session: later steps build on the flags and
// calls left by earlier ones, so their order matters.
TEST(WindowCommands, ReachTheShellAndKeepTheStickyFlag) {
  testing::TempDir dir;
  asio::thread_pool pool(2);
  auto states = std::make_shared<ManagedStates>();
  auto state = std::make_shared<AppState>();
  state->vault = *open_vault(dir / "vault", "dev");
  state->settings_path = dir / "config/device.json";
  states->manage(state);
  auto shell = std::make_shared<FakeShellServices>(states);
  states->manage_shell(shell);
  Dispatcher d(std::make_shared<CommandTable>(build_command_table()), pool);
  // Waits for each reply before returning, which lets the test read the state without locks
  // between commands.
  auto call = [&](const std::string& name, const Json& args) {
    std::promise<CommandReply> done;
    auto f = done.get_future();
    EXPECT_TRUE(
        d.dispatch_command({name, args, "capture", states, [&](CommandReply r) { done.set_value(std::move(r)); }}));
    return f.get();
  };
  EXPECT_TRUE(call("bar_show", Json{{"mode", "switch"}}).ok);
  auto bar_state = [&] { return std::get<OrderedJson>(call("bar_state", Json::object()).value).dump(); };
  // Asking the fake shell to show the bar only records the request. The state stays null until the
  // bar is reported as shown, which the test does by hand below.
  EXPECT_EQ(bar_state(), "null");
  OrderedJson shown = OrderedJson::object();
  shown["mode"] = "switch";
  shown["active_context_id"] = "c-1";
  shown["active_context_title"] = "Kiln repairs";
  shell->set_capture_bar_shown(shown);
  EXPECT_EQ(bar_state(), R"({"mode":"switch","active_context_id":"c-1","active_context_title":"Kiln repairs"})");
  shell->set_capture_bar_shown(std::nullopt);
  EXPECT_EQ(bar_state(), "null");
  EXPECT_TRUE(call("capture_window_resize", Json{{"height", 300}}).ok);
  EXPECT_TRUE(call("capture_window_hide", Json::object()).ok);
  EXPECT_TRUE(call("app_show_main", Json::object()).ok);
  // The fake keeps the requests in one list, so this checks their order and the passed height
  // together.
  EXPECT_EQ(shell->shown(), (std::vector<std::string>{"switch", "resize 300", "hide", "main"}));
  // Text in place of a number is refused when the arguments are read.
  EXPECT_FALSE(call("capture_window_resize", Json{{"height", "tall"}}).ok);

  EXPECT_TRUE(call("capture_window_set_sticky", Json{{"sticky", true}}).ok);
  EXPECT_TRUE(state->sticky);
  EXPECT_TRUE(call("active_context_set", Json{{"id", "c-1"}}).ok);
  EXPECT_EQ(state->settings.active_context_id, "c-1");
  // A null id is a valid value that clears the choice, and not a missing argument.
  EXPECT_TRUE(call("active_context_set", Json{{"id", nullptr}}).ok);
  EXPECT_FALSE(state->settings.active_context_id.has_value());

  auto env = call("app_environment", Json::object());
  ASSERT_TRUE(env.ok);
  EXPECT_EQ(std::get<OrderedJson>(env.value).dump(), R"({"tutorial":false,"tutorial_supported":true,"fresh":true})");
  auto refused = call("tutorial_exit", Json::object());
  EXPECT_FALSE(refused.ok);
  EXPECT_EQ(std::get<OrderedJson>(refused.value).dump(), R"({"code":"shell","message":"This is not the tutorial."})");
  EXPECT_EQ(std::get<OrderedJson>(call("tutorial_reset", Json::object()).value)["message"],
            "Only the tutorial can be reset, from inside the tutorial.");
  EXPECT_TRUE(call("tutorial_enter", Json{{"restart", true}}).ok);
  // The restart is prepared in two parts: the arguments for the next run are stored in the state,
  // then the shell is asked to quit.
  EXPECT_EQ(state->relaunch_args, (std::vector<std::string>{"--tutorial-reset"}));
  EXPECT_EQ(shell->shown().back(), "quit");
  // Nothing restarts here, so the flag is turned by hand to play the run inside the tutorial.
  state->tutorial = true;
  EXPECT_EQ(std::get<OrderedJson>(call("tutorial_enter", Json::object()).value)["message"], "The tutorial is already open.");
  EXPECT_TRUE(call("tutorial_exit", Json::object()).ok);
  // Leaving stores an empty list, which replaces the argument from entering; otherwise the next
  // run would go into the tutorial again.
  EXPECT_EQ(state->relaunch_args, std::vector<std::string>{});
  state->tutorial = false;

  EXPECT_TRUE(call("app_quit", Json::object()).ok);
  EXPECT_EQ(shell->shown().back(), "quit");
  auto channel = std::make_shared<FlushChannel>();
  // Stands for a request with the number 3 that waits for the page to report its unsaved changes
  // as written.
  state->flush_waiter = FlushWaiter{3, channel};
  EXPECT_TRUE(call("app_flush_done", Json{{"id", 2}, {"failed", 0}}).ok);  // an answer to an older request
  // An answer with another number must neither fill in the outcome nor end the wait, or a late
  // reply would pass for the current one.
  EXPECT_FALSE(channel->outcome.has_value());
  EXPECT_TRUE(state->flush_waiter.has_value());
  EXPECT_TRUE(call("app_flush_done", Json{{"id", 3}, {"failed", 2}, {"message", "not saved"}}).ok);
  // The matching answer succeeds as a command even though it reports two failures; those travel to
  // the waiting side through the channel.
  ASSERT_TRUE(channel->outcome.has_value());
  EXPECT_EQ(channel->outcome->failed, 2u);
  EXPECT_EQ(channel->outcome->message, "not saved");
  // The waiter is removed once answered, so the same number cannot be answered twice.
  EXPECT_FALSE(state->flush_waiter.has_value());
}

}  // namespace
}  // namespace mor::app
