/*
 * Checks the parts of the shell that can be judged by their return values: window settings,
 * navigation rules, start switches, the bridge script, the page server and the one-program lock.
 * The cases stand alone and share no state. The last one works in a temporary folder and turns the
 * GLib main loop itself, because a knock travels through a real Unix socket and is reported from
 * that loop.
 */
#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/assets/page_assets.h"
#include "app/assets/page_policy.h"
#include "app/shell/app_config.h"
#include "app/shell/bridge_script.h"
#include "app/shell/navigation_rules.h"
#include "app/shell/page_server.h"
#include "app/shell/single_instance.h"
#include "app/shell/start_switches.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

TEST(AppConfig, TwoWindowsAndTheTutorialTitle) {
  AppConfig config = generated_app_context();
  EXPECT_EQ(config.identifier, "app.moraine.desktop");
  ASSERT_EQ(config.windows.size(), 2u);
  const WindowConfig* main = find_window(config, "main");
  const WindowConfig* capture = find_window(config, "capture");
  // Both pointers are dereferenced below, so a missing window must end the case here.
  ASSERT_TRUE(main && capture);
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "Moraine");
  EXPECT_EQ(main->min_size, (std::pair{860, 560}));
  EXPECT_EQ(capture->page, "capture.html");
  EXPECT_EQ(capture->title, "Command bar");
  EXPECT_FALSE(capture->decorations);
  EXPECT_TRUE(capture->always_on_top);
  // Only the main window takes the tutorial's title; the capture bar keeps its own.
  use_tutorial_titles(config);
  EXPECT_EQ(find_window(config, "main")->title, "Moraine \u2014 Tutorial");
  EXPECT_EQ(find_window(config, "capture")->title, "Command bar");
}

// An address is judged by its scheme and exact host, not by whether the page exists: a missing
// page of the app still gives Stay. Hosts that merely begin with "app", or have "app" as the user
// name before an at sign, are refused. Outside addresses open only for a click, and only for http
// and https in any letter case.
TEST(NavigationRules, TheWindowsStayOnTheAppsOwnPages) {
  using V = NavigationVerdict;
  struct Case {
    std::string_view uri;
    bool clicked;
    bool new_window;
    V verdict;
  };
  const Case cases[] = {
      {"moraine://app/index.html", false, false, V::Stay},
      {"moraine://app/not-the-app.html", false, false, V::Stay},
      {"moraine://app", false, false, V::Stay},
      {"about:blank", false, false, V::Refuse},
      {"about:srcdoc", false, false, V::Refuse},
      {"moraine://app.example/index.html", false, false, V::Refuse},
      {"moraine://app@127.0.0.1/", false, false, V::Refuse},
      {"moraine://other/index.html", true, false, V::Refuse},
      {"http://127.0.0.1:8000/", false, false, V::Refuse},
      {"http://127.0.0.1:8000/", true, false, V::OpenOutside},
      {"HTTPS://example.org/a", true, false, V::OpenOutside},
      {"file:///etc/passwd", true, false, V::Refuse},
      {"javascript:alert(1)", true, false, V::Refuse},
      {"data:text/html,<p>x", true, false, V::Refuse},
      {"ftp://example.org/", true, false, V::Refuse},
      {"about:config", false, false, V::Refuse},
      // No page opens a window of its own; a clicked web link goes to the browser.
      {"moraine://app/index.html", true, true, V::Refuse},
      {"https://example.org/", false, true, V::Refuse},
      {"https://example.org/", true, true, V::OpenOutside},
  };
  // The failure text names the address and both flags, since the same address appears with
  // different flags and verdicts.
  for (const auto& c : cases)
    EXPECT_EQ(judge_navigation(c.uri, c.clicked, c.new_window), c.verdict) << c.uri << " " << c.clicked << c.new_window;
  // The window code gives this pattern to WebKit as the list of pages that receive the bridge
  // script.
  EXPECT_EQ(app_page_pattern(), "moraine://app/*");
}

// Near misses must not count: another letter case, a single dash or an added value leaves hidden
// false. The reset switch alone turns on tutorial as well.
TEST(StartSwitches, OnlyExactSwitchesCount) {
  const char* args[] = {"moraine", "--tutorial-reset", "--Hidden", "-hidden", "--hidden=1", "--automation"};
  StartSwitches s = read_start_switches(args);
  EXPECT_TRUE(s.tutorial);
  EXPECT_TRUE(s.reset);
  EXPECT_FALSE(s.hidden);
  EXPECT_TRUE(s.automation);
  const char* hidden[] = {"moraine", "--hidden", "--tutorial"};
  s = read_start_switches(hidden);
  EXPECT_TRUE(s.hidden && s.tutorial && !s.reset);
}

// The script carries the window's label, the tutorial flag and the frame token as literals. The
// event script first tests for its receiver, so an event sent to a page that has not set it up
// does nothing.
TEST(BridgeScript, NamesItsWindow) {
  std::string script = bridge_script("capture", true, "t0k");
  EXPECT_NE(script.find(R"(window: "capture")"), std::string::npos);
  EXPECT_NE(script.find("tutorial: true"), std::string::npos);
  EXPECT_NE(script.find("Object.freeze"), std::string::npos);
  EXPECT_NE(script.find(R"(const frame = "t0k";)"), std::string::npos);
  EXPECT_EQ(deliver_event_script("mor://changed", R"({"seq":1})"),
            R"(window.__morDeliver && window.__morDeliver("mor://changed", {"seq":1});)");
}

TEST(BridgeScript, FlagsTheTutorialOnlyInTutorialMode) {
  constexpr std::string_view kFlag = R"(Object.defineProperty(window, "__MOR_TUTORIAL__", { value: true });)";
  EXPECT_NE(bridge_script("main", true, "t0k").find(kFlag), std::string::npos);
  // Looks for the bare name rather than the whole statement, so that no other form of the flag
  // slips through either.
  EXPECT_EQ(bridge_script("main", false, "t0k").find("__MOR_TUTORIAL__"), std::string::npos);
}

TEST(PageServer, EveryStoredFileIsServedWithItsType) {
  // With no assets the loop below would pass without checking anything.
  ASSERT_FALSE(all_page_assets().empty());
  for (const PageAsset& asset : all_page_assets()) {
    PageResponse r = serve_page(asset.path);
    EXPECT_EQ(r.status, 200) << asset.path;
    EXPECT_EQ(r.mime, asset.mime);
    EXPECT_EQ(r.body.size(), asset.size);
    bool html = r.mime.starts_with("text/html");
    // Stays false when the header is absent or holds another policy. The comparison with html then
    // demands the policy on HTML pages and its absence on other files.
    bool has_policy = false;
    for (const auto& [name, value] : r.headers)
      if (name == "Content-Security-Policy") has_policy = value == release_page_policy();
    EXPECT_EQ(has_policy, html) << asset.path;
  }
  EXPECT_EQ(serve_page("/").body, serve_page("/index.html").body);
  EXPECT_EQ(serve_page("/no-such-file.js").status, 404);
  EXPECT_EQ(serve_page("/capture.html").mime, "text/html; charset=utf-8");
}

// Plays both starts in one process: the same key gives the second role while the first is held,
// another key in the same folder is independent, and a release frees the key again.
TEST(SingleInstance, ASecondStartKnocksOnTheFirst) {
  testing::TempDir dir;
  auto first = SingleInstance::acquire(dir / "run", "/data/a");
  ASSERT_TRUE(first) << first.error();
  EXPECT_EQ((*first)->role(), SingleInstance::Role::First);
  int knocks = 0;
  ASSERT_TRUE((*first)->listen([&] { ++knocks; }));

  auto other_folder = SingleInstance::acquire(dir / "run", "/data/b");
  EXPECT_EQ((*other_folder)->role(), SingleInstance::Role::First);

  auto second = SingleInstance::acquire(dir / "run", "/data/a");
  ASSERT_TRUE(second);
  EXPECT_EQ((*second)->role(), SingleInstance::Role::Second);
  // The knock returns before the loop below has run: the system queues the connection on the
  // listening socket, so one thread can play both sides.
  ASSERT_TRUE((*second)->knock());
  // Each turn may block until something happens; the loop stops at the first knock or after 200
  // turns.
  for (int i = 0; i < 200 && knocks == 0; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(knocks, 1);

  (*first)->release();
  // The second start is still alive here but never held the lock, so only the first one's release
  // matters.
  auto after = SingleInstance::acquire(dir / "run", "/data/a");
  EXPECT_EQ((*after)->role(), SingleInstance::Role::First);
}

}  // namespace
}  // namespace mor::app
