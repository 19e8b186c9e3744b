/*
 * Runs the render node search on made-up device folders and checks when the painting switch gets
 * set. The switch lives in the process environment, which other cases share, so SwitchKept
 * restores it at the end.
 */
#include "app/shell/software_drawing.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

constexpr const char* kSwitch = "WEBKIT_SKIA_ENABLE_CPU_RENDERING";

// Puts the switch back as it was, whatever a case did to it.
class SwitchKept {
 public:
  SwitchKept() {
    if (const char* v = std::getenv(kSwitch)) before_ = v;
  }
  ~SwitchKept() {
    // An unset variable and an empty one are different states, hence the optional: the first is
    // unset again, the second set back to empty.
    if (before_) setenv(kSwitch, before_->c_str(), 1);
    else unsetenv(kSwitch);
  }
  SwitchKept(const SwitchKept&) = delete;
  SwitchKept& operator=(const SwitchKept&) = delete;

 private:
  std::optional<std::string> before_;
};

std::filesystem::path dri_with(const testing::TempDir& dir, const std::vector<std::string>& nodes) {
  auto dri = dir.path() / "dri";
  std::filesystem::create_directories(dri);
  // Plain files stand in for device nodes, as only the names are looked at.
  for (const auto& node : nodes) std::ofstream(dri / node).put('\n');
  return dri;
}

TEST(SoftwareDrawing, OnlyARenderNodeCountsAsAGraphicsProcessor) {
  struct Case {
    std::vector<std::string> nodes;
    bool gpu;
  };
  const Case cases[] = {
      {{}, false},
      {{"card0"}, false},
      {{"by-path"}, false},
      {{"card0", "renderD128"}, true},
      {{"renderD129"}, true},
  };
  for (const auto& c : cases) {
    testing::TempDir dir;
    EXPECT_EQ(has_render_node(dri_with(dir, c.nodes)), c.gpu) << ::testing::PrintToString(c.nodes);
  }
  testing::TempDir dir;
  // A folder that does not exist must give false, not an exception.
  EXPECT_FALSE(has_render_node(dir.path() / "no-such-folder"));
}

TEST(SoftwareDrawing, PaintsOnTheProcessorOnlyWithoutAGraphicsProcessorAndKeepsTheUsersChoice) {
  SwitchKept kept;
  testing::TempDir dir;

  // Starts from an unset switch, whatever the environment of the test run holds.
  unsetenv(kSwitch);
  paint_on_processor_without_gpu(dri_with(dir, {"card0", "renderD128"}));
  EXPECT_EQ(std::getenv(kSwitch), nullptr);

  paint_on_processor_without_gpu(dir.path() / "no-such-folder");
  ASSERT_NE(std::getenv(kSwitch), nullptr);
  EXPECT_STREQ(std::getenv(kSwitch), "1");

  // "0" is a set value too and must survive.
  setenv(kSwitch, "0", 1);
  paint_on_processor_without_gpu(dir.path() / "no-such-folder");
  EXPECT_STREQ(std::getenv(kSwitch), "0");
}

}  // namespace
}  // namespace mor::app
