/*
 * Runs the loader and the writer of device.json against real files in a temporary folder and
 * checks what is left on disk as well as what is returned. A test first puts something at the
 * settings path or the temporary path, then calls the code, then compares file contents and the
 * sorted folder listing. The listing is what shows a left-over temporary file or an unexpected bad
 * copy. Loads get a fixed clock, so the name of a kept copy is known in advance. Two tests at the
 * end check the file helpers directly.
 */
#include "app/settings/device_settings_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "app/fs/file_io.h"
#include "core/testing/temp_dir.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty string, so this cannot tell a missing file from an
// empty one; tests that care also check the folder listing.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream out;
  out << in.rdbuf();
  return out.str();
}

// The stream closes on return, so the bytes can be read by the next call. The folder must exist
// already: a failed open is not reported.
void put(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << bytes;
}

// Directory order is unspecified, so the names are sorted before they are compared with a fixed
// list.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

constexpr int64_t kFixedNow = 1718000000000;  // 2024-06-10 06:13:20 UTC
// Gives the stamp 20240610-061320 in each bad name below; with the real clock these names could
// not be written down.
int64_t fixed_clock() { return kFixedNow; }

// Compact, with an unknown key and no switch_shortcut: a rewrite by the loader would change these
// bytes, and the missing shortcut must come from the defaults.
constexpr const char* kValid =
    R"({"device_id":"0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f","capture_shortcut":"Ctrl+Q","theme":"dark"})";

// The two paths are built from `dir_`, so it has to be declared first. Neither folder of `config_`
// exists at the start; a test that puts a file there creates them itself.
class DeviceSettingsFile : public ::testing::Test {
 protected:
  testing::TempDir dir_;
  fs::path config_ = dir_ / "data" / "config";
  fs::path file_ = config_ / "device.json";
};

TEST_F(DeviceSettingsFile, TempFileSitsBesideTheSettings) {
  EXPECT_EQ(settings_temp_path("/a/config/device.json"), fs::path("/a/config/device.json.tmp"));
}

TEST_F(DeviceSettingsFile, MissingFileIsCreatedWithDefaults) {
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_TRUE(loaded) << loaded.error().display();
  EXPECT_EQ(loaded->capture_shortcut, "Ctrl+Shift+Space");
  EXPECT_EQ(loaded->switch_shortcut, "Ctrl+Shift+J");
  EXPECT_EQ(loaded->active_context_id, std::nullopt);
  EXPECT_EQ(loaded->ai, AiDeviceSettings{});
  // The device id is new on each call for defaults, so this equality also proves that the returned
  // settings are the ones written, not a second set.
  EXPECT_EQ(slurp(file_), format_device_settings(*loaded));
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

TEST_F(DeviceSettingsFile, ValidFileIsUsedAndNotRewritten) {
  fs::create_directories(config_);
  put(file_, kValid);
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->device_id, "0190a4d2-5e3b-7c1d-8e2f-3a4b5c6d7e8f");
  EXPECT_EQ(loaded->switch_shortcut, "Ctrl+Shift+J");
  EXPECT_EQ(slurp(file_), kValid);

  // The key of its own vanishes at the next change.
  ASSERT_TRUE(write_device_settings(*loaded, file_));
  // The reader ignores `theme` and DeviceSettings has no place for it, so the writer cannot give
  // it back.
  EXPECT_EQ(slurp(file_).find("theme"), std::string::npos);
}

TEST_F(DeviceSettingsFile, UnparseableFileIsKeptAsideThenReplaced) {
  // These fail for different reasons: byte-order mark, repeated key, null where a text is needed,
  // bad syntax, no content, and deep nesting that never closes. The last one is exactly 1 << 20
  // bytes, the limit itself, so it is still read and fails as white space only.
  const std::string cases[] = {
      "\xEF\xBB\xBF{\"device_id\":\"old\",\"capture_shortcut\":\"Ctrl+Q\"}",
      R"({"device_id":"old","capture_shortcut":"Ctrl+Q","capture_shortcut":"Ctrl+W"})",
      R"({"device_id":"old","capture_shortcut":"Ctrl+Q","switch_shortcut":null})",
      "not json",
      "",
      std::string(100000, '['),
      std::string(1 << 20, ' '),  // as large as a settings file may be
  };
  for (const auto& bad : cases) {
    SCOPED_TRACE(bad);
    // A folder of its own for each case: with a shared one the fixed stamp would already be taken
    // and the second copy would end in `-2`.
    testing::TempDir dir;
    fs::path file = dir / "device.json";
    put(file, bad);
    auto loaded = load_device_settings(file, fixed_clock);
    ASSERT_TRUE(loaded) << loaded.error().display();
    EXPECT_NE(loaded->device_id, "old");
    EXPECT_EQ(slurp(file), format_device_settings(*loaded));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"device.json", "device.json.bad-20240610-061320"}));
    EXPECT_EQ(slurp(dir / "device.json.bad-20240610-061320"), bad);
  }
}

// Opening a FIFO for reading can wait forever for a writer and /dev/zero has no end, so a loader
// that simply read the path would hang here. The large file is one byte over the limit.
TEST_F(DeviceSettingsFile, WhatIsNoSettingsFileIsMovedAsideUnreadThenReplaced) {
  struct Case {
    std::string what;
    std::function<void(const fs::path&)> make;
    std::function<bool(const fs::path&)> kept;  // checks what lies under the bad name
  };
  const Case cases[] = {
      {"a FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"a link to an endless device", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
      {"a file over 1 MiB", [](const fs::path& p) { put(p, std::string((1 << 20) + 1, ' ')); },
       [](const fs::path& p) { return fs::file_size(p) == (1u << 20) + 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    testing::TempDir dir;
    fs::path file = dir / "device.json";
    c.make(file);
    auto loaded = load_device_settings(file, fixed_clock);
    ASSERT_TRUE(loaded) << loaded.error().display();
    // symlink_status does not follow links, so a link still standing at the path would fail here
    // even if its target were a regular file.
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(file)));
    EXPECT_EQ(slurp(file), format_device_settings(*loaded));
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"device.json", "device.json.bad-20240610-061320"}));
    EXPECT_TRUE(c.kept(dir / "device.json.bad-20240610-061320"));
  }
}

// Both loads get the same stamp. The second finds the plain name taken, receives file_exists and
// goes on to i = 2, which gives the suffix `-2`.
TEST_F(DeviceSettingsFile, KeptCopiesNeverOverwriteEachOther) {
  fs::create_directories(config_);
  put(file_, "first");
  ASSERT_TRUE(load_device_settings(file_, fixed_clock));
  put(file_, "second");
  ASSERT_TRUE(load_device_settings(file_, fixed_clock));
  EXPECT_EQ(slurp(config_ / "device.json.bad-20240610-061320"), "first");
  EXPECT_EQ(slurp(config_ / "device.json.bad-20240610-061320-2"), "second");
}

TEST_F(DeviceSettingsFile, BadFileIsNotReplacedWhenItsCopyCannotBeKept) {
  fs::create_directories(config_);
  put(file_, "not json");
  // Every name for the copy is taken by a folder.
  fs::create_directories(config_ / "device.json.bad-20240610-061320");
  // With the plain name this takes 1 + 99 = 100 names, as many as kBadCopyNames; if that constant
  // grows, the loop must grow with it or the load will find a free name.
  for (int i = 2; i <= 100; ++i) fs::create_directories(config_ / ("device.json.bad-20240610-061320-" + std::to_string(i)));
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind(), ErrorKind::Io);
  EXPECT_EQ(slurp(file_), "not json");
}

TEST_F(DeviceSettingsFile, UnreadableFileIsReportedNotReplaced) {
  // A folder where the file should be cannot be read as a file.
  fs::create_directories(file_);
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind(), ErrorKind::Io);
  // Any code but no_such_file_or_directory makes the loader return before it writes defaults.
  EXPECT_EQ(loaded.error().io_code(), std::errc::is_a_directory);
  EXPECT_TRUE(fs::is_directory(file_));
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

// The file stands where a parent folder should be, so the path cannot exist, yet the code is
// not_a_directory and the loader must not take it for a missing file.
TEST_F(DeviceSettingsFile, PathThroughAFileIsReportedNotReplaced) {
  put(dir_ / "data", "a file, not a folder");
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().io_code(), std::errc::not_a_directory);
  EXPECT_EQ(slurp(dir_ / "data"), "a file, not a folder");
}

TEST_F(DeviceSettingsFile, DefaultsThatCannotBeWrittenFailTheLoad) {
  // The temporary name is taken by a folder, so the defaults cannot be written.
  fs::create_directories(config_ / "device.json.tmp" / "x");
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_FALSE(loaded);
  EXPECT_EQ(loaded.error().kind(), ErrorKind::Io);
  EXPECT_FALSE(fs::exists(file_));
}

// A rename needs write access to the folder, not to the file it replaces, so the refusal has to
// come from looking at the file's own mode.
TEST_F(DeviceSettingsFile, ReadOnlyFileRefusesTheChangeAndLeavesNoTempFile) {
  fs::create_directories(config_);
  put(file_, kValid);
  ::chmod(file_.c_str(), 0444);

  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_TRUE(loaded);  // reading needs no write access
  std::mutex lock;
  DeviceSettings settings = *loaded;
  auto changed = set_active_context(lock, settings, file_, "ctx-7");
  ASSERT_FALSE(changed);
  EXPECT_EQ(changed.error(), "io error: Permission denied");
  // The value is stored before the write is tried and is not rolled back, so memory and file
  // differ after this failure.
  EXPECT_EQ(settings.active_context_id, "ctx-7");
  EXPECT_EQ(slurp(file_), kValid);
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

TEST_F(DeviceSettingsFile, FailedRenameRemovesTheTempFile) {
  // A non-empty folder cannot be replaced by a file.
  fs::create_directories(file_ / "inside");
  auto written = write_device_settings(default_device_settings(), file_);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::Io);
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

TEST_F(DeviceSettingsFile, StaleTempFileIsTruncatedAndRenamed) {
  fs::create_directories(config_);
  // Longer than the default settings text, so old bytes not cut off would show as a tail of x
  // after the JSON.
  put(config_ / "device.json.tmp", std::string(10000, 'x'));
  DeviceSettings s = default_device_settings();
  ASSERT_TRUE(write_device_settings(s, file_));
  EXPECT_EQ(slurp(file_), format_device_settings(s));
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

TEST_F(DeviceSettingsFile, TempFileThatIsALinkIsNotWrittenThrough) {
  fs::create_directories(config_);
  put(dir_ / "elsewhere", "keep me");
  fs::create_symlink(dir_ / "elsewhere", config_ / "device.json.tmp");
  put(file_, kValid);
  auto written = write_device_settings(default_device_settings(), file_);
  ASSERT_FALSE(written);
  EXPECT_EQ(slurp(dir_ / "elsewhere"), "keep me");
  EXPECT_EQ(slurp(file_), kValid);
  // The link itself is gone after the failure, while its target, which lies outside `config_`,
  // keeps its text.
  EXPECT_EQ(names_in(config_), std::vector<std::string>{"device.json"});
}

TEST_F(DeviceSettingsFile, SetActiveContextStoresAndClears) {
  auto loaded = load_device_settings(file_, fixed_clock);
  ASSERT_TRUE(loaded);
  std::mutex lock;
  DeviceSettings settings = *loaded;

  // set_active_context takes the mutex itself; a caller already holding it would lock a std::mutex
  // twice.
  ASSERT_TRUE(set_active_context(lock, settings, file_, "ctx-1"));
  auto read = read_device_settings(slurp(file_));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->active_context_id, "ctx-1");
  EXPECT_EQ(*read, settings);

  ASSERT_TRUE(set_active_context(lock, settings, file_, std::nullopt));
  // Clearing writes an explicit null; the key is not left out.
  EXPECT_NE(slurp(file_).find("\"active_context_id\": null"), std::string::npos);
}

TEST(FileIo, WriteNewFileRefusesAnExistingName) {
  testing::TempDir dir;
  put(dir / "f", "old");
  auto written = write_new_file(dir / "f", "new");
  ASSERT_FALSE(written);
  // The search for a free bad name goes on only for this code; any other error would end it at the
  // first name.
  EXPECT_EQ(written.error().io_code(), std::errc::file_exists);
  EXPECT_EQ(slurp(dir / "f"), "old");
}

TEST(FileIo, ReadFileReportsMissingAsNotFound) {
  testing::TempDir dir;
  auto read = read_file(dir / "missing");
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().io_code(), std::errc::no_such_file_or_directory);
}

}  // namespace
}  // namespace mor::app
