// `moraine-host --tutorial`: the tutorial's own folder under the data folder,
// its demo vault seeded on the first start and kept on the next.
#include <gtest/gtest.h>

#include <fstream>

#include "app/host/host_process.h"
#include "core/base/json.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;
using testing::HostRun;
using testing::lines_of;

class TutorialHost : public ::testing::Test {
 protected:
  HostRun run(const std::string& input) {
    return testing::run_host({"--data-dir", data_.string(), "--tutorial"}, input,
                             {"HOME=" + (dir_ / "home").string()});
  }
  // The replies by id.
  static std::map<int, Json> replies(const HostRun& r) {
    std::map<int, Json> out;
    for (Json& line : lines_of(r.out))
      if (line.contains("id") && line["id"].is_number()) out[line["id"].get<int>()] = line;
    return out;
  }

  testing::TempDir dir_;
  fs::path data_ = dir_ / "data";
};

constexpr const char* kAsk =
    R"({"id": 1, "cmd": "app_environment"})"
    "\n"
    R"({"id": 2, "cmd": "proposal_notices"})"
    "\n";

TEST_F(TutorialHost, StartsOnTheSeededDemoVaultInTheTutorialsFolder) {
  for (int start = 0; start < 2; ++start) {
    HostRun r = run(kAsk);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    auto by_id = replies(r);
    EXPECT_EQ(by_id[1]["ok"]["tutorial"], true) << r.out;
    // The demo's proposal from an AI app waits in the bell, once, on either start.
    ASSERT_EQ(by_id[2]["ok"].size(), 1u) << r.out;
    EXPECT_EQ(by_id[2]["ok"][0]["status"], "review");
    EXPECT_TRUE(fs::exists(data_ / "tutorial" / ".moraine-tutorial"));
    EXPECT_TRUE(fs::exists(data_ / "tutorial" / "vault" / "moraine.db"));
    EXPECT_FALSE(fs::exists(data_ / "vault" / "moraine.db"));
  }
}

TEST_F(TutorialHost, AFolderThatIsNotTheTutorialsStopsTheStart) {
  fs::create_directories(data_ / "tutorial");
  std::ofstream(data_ / "tutorial" / "notes.txt") << "someone's own file\n";
  HostRun r = run(kAsk);
  EXPECT_EQ(r.exit_code, 1);
  EXPECT_TRUE(r.out.empty()) << r.out;
  EXPECT_FALSE(r.err.empty());
  EXPECT_TRUE(fs::exists(data_ / "tutorial" / "notes.txt"));
  EXPECT_FALSE(fs::exists(data_ / "tutorial" / "vault"));
}

}  // namespace
}  // namespace mor::app
