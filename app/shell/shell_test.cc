#include <gio/gio.h>
#include <gtest/gtest.h>

#include "app/assets/page_assets.h"
#include "app/assets/page_policy.h"
#include "app/shell/app_config.h"
#include "app/shell/bridge_script.h"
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
  ASSERT_TRUE(main && capture);
  EXPECT_EQ(main->page, "index.html");
  EXPECT_EQ(main->title, "Moraine");
  EXPECT_EQ(main->min_size, (std::pair{860, 560}));
  EXPECT_EQ(capture->page, "capture.html");
  EXPECT_EQ(capture->title, "Command bar");
  EXPECT_FALSE(capture->decorations);
  EXPECT_TRUE(capture->always_on_top);
  use_tutorial_titles(config);
  EXPECT_EQ(find_window(config, "main")->title, "Moraine \u2014 Tutorial");
  EXPECT_EQ(find_window(config, "capture")->title, "Command bar");
}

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

TEST(BridgeScript, NamesItsWindow) {
  std::string script = bridge_script("capture", true);
  EXPECT_NE(script.find(R"(window: "capture")"), std::string::npos);
  EXPECT_NE(script.find("tutorial: true"), std::string::npos);
  EXPECT_NE(script.find("Object.freeze"), std::string::npos);
  EXPECT_EQ(deliver_event_script("mor://changed", R"({"seq":1})"),
            R"(window.__morDeliver && window.__morDeliver("mor://changed", {"seq":1});)");
}

TEST(BridgeScript, FlagsTheTutorialOnlyInTutorialMode) {
  constexpr std::string_view kFlag = R"(Object.defineProperty(window, "__MOR_TUTORIAL__", { value: true });)";
  EXPECT_NE(bridge_script("main", true).find(kFlag), std::string::npos);
  EXPECT_EQ(bridge_script("main", false).find("__MOR_TUTORIAL__"), std::string::npos);
}

TEST(PageServer, EveryStoredFileIsServedWithItsType) {
  ASSERT_FALSE(all_page_assets().empty());
  for (const PageAsset& asset : all_page_assets()) {
    PageResponse r = serve_page(asset.path);
    EXPECT_EQ(r.status, 200) << asset.path;
    EXPECT_EQ(r.mime, asset.mime);
    EXPECT_EQ(r.body.size(), asset.size);
    bool html = r.mime.starts_with("text/html");
    bool has_policy = false;
    for (const auto& [name, value] : r.headers)
      if (name == "Content-Security-Policy") has_policy = value == release_page_policy();
    EXPECT_EQ(has_policy, html) << asset.path;
  }
  EXPECT_EQ(serve_page("/").body, serve_page("/index.html").body);
  EXPECT_EQ(serve_page("/no-such-file.js").status, 404);
  EXPECT_EQ(serve_page("/capture.html").mime, "text/html; charset=utf-8");
}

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
  ASSERT_TRUE((*second)->knock());
  for (int i = 0; i < 200 && knocks == 0; ++i) g_main_context_iteration(nullptr, TRUE);
  EXPECT_EQ(knocks, 1);

  (*first)->release();
  auto after = SingleInstance::acquire(dir / "run", "/data/a");
  EXPECT_EQ((*after)->role(), SingleInstance::Role::First);
}

}  // namespace
}  // namespace mor::app
