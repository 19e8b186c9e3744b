/*
 * Checks the socket and relay paths as pure path arithmetic on made-up folders, then looks up the
 * real running program through /proc.
 */
#include "app/setup/local_api_paths.h"

#include <gtest/gtest.h>

namespace mor::app {
namespace {

namespace fs = std::filesystem;

TEST(McpSocketPath, IsTheFnvHashOfTheDataFoldersTextUnderTheRuntimeFolder) {
  struct Case {
    fs::path data;
    fs::path expected;
  };
  // The 64-bit FNV-1a of "" and of "a" are the algorithm's published test values.
  const Case cases[] = {
      {"", "/run/u/mcp-cbf29ce484222325.sock"},
      {"a", "/run/u/mcp-af63dc4c8601ec8c.sock"},
  };
  for (const auto& c : cases) EXPECT_EQ(mcp_socket_path("/run/u", c.data), c.expected) << c.data;
  // A folder inside another one hashes to a different name, so the user's data and the tutorial's
  // below it do not share a socket.
  EXPECT_NE(mcp_socket_path("/run/u", "/home/ann/data"), mcp_socket_path("/run/u", "/home/ann/data/tutorial"));
}

TEST(RelayProgramPath, IsMorMcpBesideTheProgramOrEmpty) {
  struct Case {
    fs::path program;
    fs::path expected;
  };
  // A program directly under the root still has a parent, "/", and gets a relay path. A bare name
  // has none and gives the empty path.
  const Case cases[] = {
      {"/opt/moraine/bin/moraine", "/opt/moraine/bin/mor-mcp"},
      {"/moraine", "/mor-mcp"},
      {"moraine", ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(relay_program_path(c.program), c.expected) << c.program;
}

TEST(RelayProgramPath, TheRunningProgramIsFoundThroughProc) {
  fs::path self = running_program_path();
  ASSERT_FALSE(self.empty());
  EXPECT_TRUE(fs::is_regular_file(self));
  // The name of the test executable these tests are built into; renaming that target breaks this
  // line.
  EXPECT_EQ(self.filename(), "app_setup_tests");
}

}  // namespace
}  // namespace mor::app
