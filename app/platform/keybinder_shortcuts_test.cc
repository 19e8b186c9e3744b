// Real X11 key grabs on a private Xvfb, pressed through XTest.
#include "app/platform/keybinder_shortcuts.h"

#include <fcntl.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Bool, Status) clash with what comes before.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

// Passed to posix_spawnp so that Xvfb inherits this process's environment.
extern char** environ;

namespace mor::app {
namespace {

// Looks through PATH in order for an executable of that name; an unset PATH finds nothing.
bool on_path(const std::string& program) {
  const char* path = ::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    size_t colon = rest.find(':');
    std::filesystem::path dir(std::string(rest.substr(0, colon)));
    if (::access((dir / program).c_str(), X_OK) == 0) return true;
    // Without another colon this was the last folder, and the emptied rest ends the loop.
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
  }
  return false;
}

// An Xvfb of this test alone, on the display number it picks itself.
class PrivateXServer {
 public:
  // Starts Xvfb and blocks until it reports its display number, which also shows that it is ready
  // for clients. Returns a name such as ":99", or nullopt on failure.
  static std::optional<std::string> start(PrivateXServer& server) {
    int fds[2];
    // Both ends start as close-on-exec; the flag is then cleared on the write end alone, so the
    // child does not get the read end.
    if (::pipe2(fds, O_CLOEXEC) != 0) return std::nullopt;
    ::fcntl(fds[1], F_SETFD, 0);  // Xvfb writes its display number here
    std::string fd = std::to_string(fds[1]);
    std::vector<const char*> argv = {"Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp",
                                     "-screen", "0", "640x480x24", nullptr};
    int spawned = ::posix_spawnp(&server.pid_, "Xvfb", nullptr, nullptr, const_cast<char**>(argv.data()), environ);
    ::close(fds[1]);
    if (spawned != 0) {
      ::close(fds[0]);
      // Resets the pid so that the destructor has nothing to signal.
      server.pid_ = -1;
      return std::nullopt;
    }
    // The parent has closed its own write end by now, so if Xvfb dies early the read sees end of
    // file instead of blocking forever.
    std::string number;
    char c;
    while (::read(fds[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(fds[0]);
    // The pid stays set here, so the destructor still ends and reaps the child.
    if (number.empty()) return std::nullopt;
    return ":" + number;
  }
  ~PrivateXServer() {
    // A pid of -1 must not reach kill(), where it means every process that may be signalled.
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }

 private:
  pid_t pid_ = -1;
};

// Runs the main loop until `done` holds, or gives up after a long guard.
bool run_until(const std::function<bool()>& done) {
  bool expired = false;
  // The timer also wakes the blocking iteration below, which could otherwise sleep forever when no
  // event comes.
  guint guard = g_timeout_add_seconds(
      20, [](gpointer flag) -> gboolean { return *static_cast<bool*>(flag) = true, G_SOURCE_REMOVE; }, &expired);
  while (!done() && !expired) g_main_context_iteration(nullptr, TRUE);
  // A fired timer has removed itself; one still pending must go, because it points at a local
  // variable.
  if (!expired) g_source_remove(guard);
  // Asked once more, so a condition met just as the guard expired still counts.
  return done();
}

// Another X client: presses keys through XTest and grabs keys of its own.
class OtherClient {
 public:
  explicit OtherClient(const std::string& display) : display_(XOpenDisplay(display.c_str())) {}
  ~OtherClient() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  // Presses the keys in the given order and releases them in reverse, so modifiers come first in
  // the list and are held around the final key. XSync returns once the server has processed them
  // all.
  void press(std::vector<KeySym> keys) {
    for (KeySym k : keys) XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, k), True, CurrentTime);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k)
      XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, *k), False, CurrentTime);
    XSync(display_, False);
  }
  // Whether this client could grab the key with exactly these modifiers.
  bool grab(KeySym key, unsigned modifiers) {
    // Static because an Xlib error handler is a plain function pointer and cannot capture a local.
    static bool refused;
    refused = false;
    auto previous = XSetErrorHandler([](Display*, XErrorEvent* e) {
      if (e->error_code == BadAccess) refused = true;
      return 0;
    });
    XGrabKey(display_, XKeysymToKeycode(display_, key), modifiers, DefaultRootWindow(display_), True, GrabModeAsync,
             GrabModeAsync);
    // X errors arrive asynchronously. The sync brings in a refusal of the grab while the temporary
    // handler is still installed.
    XSync(display_, False);
    XSetErrorHandler(previous);
    return !refused;
  }
  void ungrab(KeySym key, unsigned modifiers) {
    XUngrabKey(display_, XKeysymToKeycode(display_, key), modifiers, DefaultRootWindow(display_));
    XSync(display_, False);
  }

 private:
  Display* display_;
};

// One handler call as the test saw it, with the thread it ran on.
struct Press {
  Shortcut shortcut;
  KeyState state;
  std::thread::id thread;
};

// Shares one X server and one GTK connection across the suite, while each test gets its own second
// client and its own list of presses. A failed suite setup leaves a reason that makes each test
// skip.
class KeybinderOnX11 : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!on_path("Xvfb")) {
      skip_reason_ = "Xvfb is not installed (Debian package xvfb): the X11 global shortcut tests need it";
      return;
    }
    server_ = new PrivateXServer;
    auto display = PrivateXServer::start(*server_);
    if (!display) {
      skip_reason_ = "Xvfb did not start";
      return;
    }
    // The environment must name the private display before GTK starts, or GTK would connect to the
    // desktop of whoever runs the tests.
    display_ = *display;
    ::setenv("DISPLAY", display_.c_str(), 1);
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    if (!gtk_init_check(nullptr, nullptr)) skip_reason_ = "GTK could not open the private X display";
  }
  static void TearDownTestSuite() {
    // GDK's connection is closed before the server is killed, since Xlib ends the process when its
    // server disappears.
    if (GdkDisplay* d = gdk_display_get_default()) gdk_display_close(d);
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    // Checked before other_, which has no private server to connect to when the suite setup
    // failed.
    if (!skip_reason_.empty()) GTEST_SKIP() << skip_reason_;
    ASSERT_TRUE(other_.ok());
  }

  // The handler writes into this fixture's presses_, so the returned object must not outlive the
  // test.
  std::unique_ptr<KeybinderShortcuts> shortcuts() {
    return std::make_unique<KeybinderShortcuts>([this](const Shortcut& s, KeyState k) {
      presses_.push_back({s, k, std::this_thread::get_id()});
    });
  }

  static inline PrivateXServer* server_ = nullptr;
  static inline std::string display_;
  static inline std::string skip_reason_;
  // Connects when the fixture is built for each test, by which time the suite setup has filled in
  // display_.
  OtherClient other_{display_};
  std::vector<Press> presses_;
};

TEST_F(KeybinderOnX11, APressRunsTheHandlerOnTheMainLoopWithThatShortcut) {
  auto keys = shortcuts();
  const Shortcut capture = *parse_shortcut("Ctrl+Shift+Space");
  const Shortcut switch_ = *parse_shortcut("Ctrl+Shift+J");
  ASSERT_TRUE(keys->register_shortcut(capture));
  ASSERT_TRUE(keys->register_shortcut(switch_));

  // Pressed in the opposite order to the registrations, so a handler that mixed up the two
  // shortcuts would show.
  other_.press({XK_Control_L, XK_Shift_L, XK_j});
  // Waiting for the first press before sending the next fixes the order of presses_.
  ASSERT_TRUE(run_until([&] { return presses_.size() == 1; }));
  other_.press({XK_Control_L, XK_Shift_L, XK_space});
  ASSERT_TRUE(run_until([&] { return presses_.size() == 2; }));

  EXPECT_EQ(presses_[0].shortcut, switch_);
  EXPECT_EQ(presses_[1].shortcut, capture);
  for (const Press& p : presses_) {
    EXPECT_EQ(p.state, KeyState::pressed);
    EXPECT_EQ(p.thread, std::this_thread::get_id());
  }
}

TEST_F(KeybinderOnX11, AKeyAnotherClientHoldsIsRefusedUntilItLetsGo) {
  auto keys = shortcuts();
  // Mod1Mask stands for Alt here, so this is the same combination as Ctrl+Alt+K below.
  ASSERT_TRUE(other_.grab(XK_k, ControlMask | Mod1Mask));
  auto refused = keys->register_shortcut(*parse_shortcut("Ctrl+Alt+K"));
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), "the X server refused to grab the key");

  other_.ungrab(XK_k, ControlMask | Mod1Mask);
  // Succeeds only if the refused attempt left no entry behind and the other client's grab is gone.
  ASSERT_TRUE(keys->register_shortcut(*parse_shortcut("Ctrl+Alt+K")));
  other_.press({XK_Control_L, XK_Alt_L, XK_k});
  ASSERT_TRUE(run_until([&] { return presses_.size() == 1; }));
  EXPECT_EQ(presses_[0].shortcut, *parse_shortcut("Ctrl+Alt+K"));
}

TEST_F(KeybinderOnX11, ReleasingGivesTheKeyBack) {
  auto keys = shortcuts();
  const Shortcut f5 = *parse_shortcut("Super+F5");
  ASSERT_TRUE(keys->register_shortcut(f5));
  // The refusal comes from the server itself, which proves a real grab and not just an entry in
  // the map.
  EXPECT_FALSE(other_.grab(XK_F5, Mod4Mask));
  ASSERT_TRUE(keys->unregister_shortcut(f5));
  EXPECT_TRUE(other_.grab(XK_F5, Mod4Mask));
  // The other client must let go again, or the second registration below would be refused.
  other_.ungrab(XK_F5, Mod4Mask);

  auto again = keys->unregister_shortcut(f5);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error(), "Super+F5 is not registered");

  ASSERT_TRUE(keys->register_shortcut(f5));
  keys->unregister_all();
  EXPECT_TRUE(other_.grab(XK_F5, Mod4Mask));
}

TEST_F(KeybinderOnX11, AWorkerWaitsForTheRegistrationOnTheMainLoop) {
  auto keys = shortcuts();
  const Shortcut shortcut = *parse_shortcut("Super+F7");
  std::promise<std::expected<void, std::string>> result;
  auto registered = result.get_future();
  // register_shortcut blocks this worker until the main loop runs its job, so the main thread has
  // to keep turning the loop instead of joining at once.
  std::thread worker([&] {
    result.set_value(keys->register_shortcut(shortcut));
    g_main_context_wakeup(nullptr);  // the loop checks again
  });
  // A zero wait only polls the future; blocking on it here would stop the loop the worker is
  // waiting for.
  ASSERT_TRUE(run_until([&] { return registered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
  worker.join();
  ASSERT_TRUE(registered.get());
  other_.press({XK_Super_L, XK_F7});
  ASSERT_TRUE(run_until([&] { return presses_.size() == 1; }));
  EXPECT_EQ(presses_[0].shortcut, shortcut);
}

}  // namespace
}  // namespace mor::app
