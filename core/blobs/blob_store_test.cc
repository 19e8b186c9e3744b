/*
 * Exercises the store against a real temporary folder: files are planted, aged, damaged or blocked
 * by a directory, and the results are checked on disk as well as through the returned values. Two
 * process-wide hooks let a test act in the middle of a write, just before the rename or between
 * the two passes, and the fixture clears them after each test. File times serve as evidence: a
 * file given an old time keeps it only if nothing rewrote it.
 */
#include "core/blobs/blob_store.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>

#include "core/base/hash.h"
#include "core/testing/file_facts.h"
#include "core/testing/temp_dir.h"

namespace mor {
namespace {

namespace fs = std::filesystem;

// Sets access and modification time to `age` before now, in whole seconds; a negative age gives a
// future time. ASSERT needs a function returning void, and on failure it leaves this helper only,
// not the calling test.
void set_age(const fs::path& p, std::chrono::seconds age) {
  auto when = std::chrono::system_clock::now() - age;
  auto s = std::chrono::duration_cast<std::chrono::seconds>(when.time_since_epoch()).count();
  timespec times[2] = {{s, 0}, {s, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, p.c_str(), times, 0), 0);
}

// Nanoseconds, so that a rewrite within the same second still shows: 2 s and 5 ns give 2000000005.
int64_t mtime_ns(const fs::path& p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_mtim.tv_sec * 1'000'000'000LL + st.st_mtim.tv_nsec;
}

class BlobStore : public ::testing::Test {
 protected:
  // The hooks outlive a test and one of them refers to the fixture, so they are cleared before
  // dir_ goes away; TearDown also runs after a failed ASSERT.
  void TearDown() override {
    blob_testing::set_before_rename(nullptr);
    blob_testing::set_between_passes(nullptr);
  }
  fs::path store() const { return dir_ / "vault/attachments"; }
  testing::TempDir dir_;
};

TEST_F(BlobStore, NamesThatAreNotDigestsAreRefusedBeforeAnyFileIsTouched) {
  const std::string good(64, 'a');
  // Lengths 63 and 65 come first, then the right length with a bad last character, which the check
  // finds only by going through to the end. The slash would otherwise put a separator into the
  // path.
  for (const std::string& bad : {good.substr(1), good + "0", std::string(63, 'a') + "g", std::string(63, 'a') + "/",
                                 std::string(64, ' '), std::string("")}) {
    SCOPED_TRACE(bad);
    std::vector<CoreError> errors;
    errors.push_back(blob_path(store(), bad).error());
    errors.push_back(thumb_path(store(), bad).error());
    errors.push_back(read_blob(store(), bad).error());
    errors.push_back(read_blob_checked(store(), bad).error());
    errors.push_back(write_thumbnail(dir_ / "thumbnails", bad, "jpeg").error());
    for (const CoreError& e : errors) {
      EXPECT_EQ(e.kind(), ErrorKind::Invalid);
      EXPECT_EQ(e.text(), "not a sha256 hash");
    }
  }
  // The refusal comes before any folder is made: even write_thumbnail, which creates folders for a
  // good name, leaves none.
  EXPECT_FALSE(fs::exists(store()));
  EXPECT_FALSE(fs::exists(dir_ / "thumbnails"));
}

TEST_F(BlobStore, PathsAreBuiltFromTheLowerCasedName) {
  const std::string upper = "AB" + std::string(62, 'C');
  const std::string lower = "ab" + std::string(62, 'c');
  EXPECT_EQ(*blob_path(store(), upper), store() / "ab" / lower);
  EXPECT_EQ(*thumb_path(dir_ / "thumbnails", upper), dir_ / "thumbnails" / "ab" / (lower + ".jpg"));
  // The program writes lower-case names; an upper-case request must still find the file.
  auto stored = store_blob(store(), "hello");
  ASSERT_TRUE(stored) << stored.error().display();
  std::string shouted = stored->sha256;
  for (char& c : shouted) c = static_cast<char>(std::toupper(c));
  auto back = read_blob_checked(store(), shouted);
  ASSERT_TRUE(back) << back.error().display();
  EXPECT_EQ(*back, "hello");
}

TEST_F(BlobStore, StoresUnderTheDigestPrivatelyAndOnlyOnce) {
  auto first = store_blob(store(), "same bytes");
  ASSERT_TRUE(first) << first.error().display();
  EXPECT_EQ(first->sha256, sha256_hex("same bytes"));
  EXPECT_EQ(first->size, 10u);
  const fs::path file = store() / first->sha256.substr(0, 2) / first->sha256;
  EXPECT_EQ(testing::file_bytes(file), "same bytes");
  EXPECT_EQ(testing::file_mode(file), 0600u);
  EXPECT_EQ(testing::file_mode(file.parent_path()), 0700u);

  // Five hours back, so a rewrite would move the time to now and the comparison below would fail.
  set_age(file, std::chrono::hours(5));
  const int64_t before = mtime_ns(file);
  // A stale temporary beside it shows whether the second store cleaned the folder.
  const fs::path stale = file.parent_path() / "left.over.tmp";
  std::ofstream(stale) << "x";
  // Two hours is past the one-hour limit, so a cleaning pass would remove this file. It survives
  // because store_blob returns as soon as it finds the same bytes in place, ahead of the cleaning.
  set_age(stale, std::chrono::hours(2));
  auto second = store_blob(store(), "same bytes");
  ASSERT_TRUE(second);
  EXPECT_EQ(second->sha256, first->sha256);
  EXPECT_EQ(mtime_ns(file), before);
  EXPECT_TRUE(fs::exists(stale));
}

TEST_F(BlobStore, EmptyContentIsAnEmptyFileUnderTheDigestOfNothing) {
  auto stored = store_blob(store(), "");
  ASSERT_TRUE(stored);
  EXPECT_EQ(stored->sha256, "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(stored->size, 0u);
  EXPECT_EQ(fs::file_size(store() / "e3" / stored->sha256), 0u);
}

TEST_F(BlobStore, ADamagedFileIsReportedAndRepairedByTheNextStore) {
  auto stored = store_blob(store(), "original");
  ASSERT_TRUE(stored);
  const fs::path file = store() / stored->sha256.substr(0, 2) / stored->sha256;
  // Both words have eight bytes, so the size check cannot tell them apart; the repair below
  // depends on comparing the bytes themselves.
  std::ofstream(file, std::ios::trunc) << "tampered";

  auto checked = read_blob_checked(store(), stored->sha256);
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().kind(), ErrorKind::Corrupt);
  EXPECT_EQ(checked.error().display(),
            "damaged: the stored file " + stored->sha256.substr(0, 12) + " no longer matches its checksum");
  // The unchecked reader hands out the damaged bytes without an error, which is the difference
  // between the two readers.
  EXPECT_EQ(*read_blob(store(), stored->sha256), "tampered");

  ASSERT_TRUE(store_blob(store(), "original"));
  EXPECT_EQ(*read_blob_checked(store(), stored->sha256), "original");
}

TEST_F(BlobStore, AMissingFileIsAnIoError) {
  auto missing = read_blob(store(), std::string(64, 'd'));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
  EXPECT_EQ(missing.error().io_code(), std::errc::no_such_file_or_directory);
}

TEST_F(BlobStore, StoringCleansStaleTemporariesOfItsOwnFanOutFolderOnly) {
  const std::string name = sha256_hex("fresh");
  const fs::path folder = store() / name.substr(0, 2);
  // A fan-out folder other than the one "fresh" hashes into: 00 serves unless that is the very
  // one.
  const fs::path other = store() / (name.substr(0, 2) == "00" ? "01" : "00");
  fs::create_directories(folder);
  fs::create_directories(other);
  // `stays` is the expected outcome. 61 and 59 minutes lie on either side of the hour, and the
  // names show that `.tmp` must match in case and stand at the very end.
  struct Planted {
    fs::path path;
    std::chrono::seconds age;
    bool stays;
  } planted[] = {
      {folder / "a.1-1.tmp", std::chrono::minutes(61), false},
      {folder / "b.1-2.tmp", std::chrono::minutes(59), true},
      {folder / "c.1-3.TMP", std::chrono::minutes(61), true},
      {folder / "d.tmpx", std::chrono::minutes(61), true},
      {folder / "e.tmp", std::chrono::seconds(-600), true},  // last written in the future
      {other / "f.1-4.tmp", std::chrono::minutes(61), true},
  };
  for (const auto& p : planted) {
    std::ofstream(p.path) << "partial";
    // The age is set after the write, which would itself put the time back to now.
    set_age(p.path, p.age);
  }
  ASSERT_TRUE(store_blob(store(), "fresh"));
  for (const auto& p : planted) EXPECT_EQ(fs::exists(p.path), p.stays) << p.path;
}

TEST_F(BlobStore, AWriterKilledBeforeItsRenameLeavesNoFile) {
  const std::string name = sha256_hex("never finished");
  // SIGKILL cannot be caught, so no destructor or clean-up code in the child can tidy away the
  // half-done state. The hook is set in the child alone and the parent's copy stays empty.
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    blob_testing::set_before_rename([] { ::raise(SIGKILL); });
    (void)store_blob(store(), "never finished");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // Leaving through _exit(0) would mean that the hook never ran, and fails here.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_FALSE(fs::exists(store() / name.substr(0, 2) / name));
  int temporaries = 0;
  for (const auto& e : fs::directory_iterator(store() / name.substr(0, 2)))
    temporaries += e.path().extension() == ".tmp";
  // The one temporary proves that the child got as far as writing; without it, the absent final
  // file would say nothing about the rename.
  EXPECT_EQ(temporaries, 1);
  auto missing = read_blob(store(), name);
  EXPECT_FALSE(missing);
}

TEST_F(BlobStore, AFailedWriteLeavesNothingUnderTheFinalName) {
  const fs::path target = dir_ / "t" / "final";
  fs::create_directories(target);  // a folder stands where the file would go
  auto written = write_file_atomic(target, "bytes", true);
  ASSERT_FALSE(written);
  EXPECT_EQ(written.error().kind(), ErrorKind::Io);
  EXPECT_TRUE(fs::is_directory(target));
  // Only `final` itself remains: rename refuses to replace a folder with a file, and the temporary
  // was removed afterwards.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_ / "t"), fs::directory_iterator()), 1);
}

TEST_F(BlobStore, ThumbnailsLieBesideTheirDigestWithAJpgExtension) {
  const std::string name = sha256_hex("img");
  ASSERT_TRUE(write_thumbnail(dir_ / "thumbnails", name, "jpeg bytes"));
  EXPECT_EQ(testing::file_bytes(dir_ / "thumbnails" / name.substr(0, 2) / (name + ".jpg")), "jpeg bytes");
}

class FileBlobStore : public BlobStore {};

TEST_F(FileBlobStore, AFileOnDiskIsStoredAsItsBytesWouldBe) {
  // Seventeen bytes past 3 MiB make the last read a short one for a power-of-two chunk. The
  // pattern below repeats every 251 bytes, a prime, so neighbouring chunks of such a size differ
  // and a swapped or repeated one would change the digest.
  std::string content(3 * 1024 * 1024 + 17, '\0');
  for (size_t i = 0; i < content.size(); ++i) content[i] = static_cast<char>(i * 31 % 251);
  std::ofstream(dir_ / "big.bin", std::ios::binary) << content;
  auto stored = store_file_blob(store(), dir_ / "big.bin");
  ASSERT_TRUE(stored) << stored.error().display();
  EXPECT_EQ(stored->sha256, sha256_hex(content));
  EXPECT_EQ(stored->size, content.size());
  EXPECT_EQ(*read_blob_checked(store(), stored->sha256), content);
  // Stored again: found in place and left alone.
  const fs::path file = store() / stored->sha256.substr(0, 2) / stored->sha256;
  set_age(file, std::chrono::hours(3));
  const int64_t before = mtime_ns(file);
  ASSERT_TRUE(store_file_blob(store(), dir_ / "big.bin"));
  EXPECT_EQ(mtime_ns(file), before);
}

TEST_F(FileBlobStore, AFileChangedBetweenThePassesStoresNothing) {
  std::ofstream(dir_ / "moving.txt") << "first version";
  // The first pass has read 13 bytes by the time this runs; the 15 bytes written here make the
  // second pass disagree with it.
  blob_testing::set_between_passes([&] { std::ofstream(dir_ / "moving.txt", std::ios::trunc) << "second version!"; });
  auto stored = store_file_blob(store(), dir_ / "moving.txt");
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error().kind(), ErrorKind::Invalid);
  EXPECT_NE(stored.error().text().find((dir_ / "moving.txt").string()), std::string::npos);
  EXPECT_NE(stored.error().text().find("changed while it was being copied"), std::string::npos);
  for (std::string_view content : {"first version", "second version!"})
    EXPECT_FALSE(fs::exists(*blob_path(store(), sha256_hex(content))));
  // The iterator throws on an absent folder, so this also relies on the store folder having been
  // made by then. Folders may stay behind, files may not.
  for (const auto& e : fs::recursive_directory_iterator(store())) EXPECT_FALSE(e.is_regular_file()) << e.path();
}

TEST_F(FileBlobStore, OnlyRegularFilesAreRead) {
  // With no writer on the pipe, a plain blocking open for reading would hang the test.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  fs::create_directories(dir_ / "folder");
  for (const fs::path& p : {dir_ / "pipe", dir_ / "folder", fs::path("/dev/null")}) {
    auto stored = store_file_blob(store(), p);  // a pipe must not block the call
    ASSERT_FALSE(stored) << p;
    EXPECT_EQ(stored.error().kind(), ErrorKind::Invalid);
    EXPECT_EQ(stored.error().text(), "“" + p.string() + "” is not a regular file");
  }
  // A path that leads nowhere is a failure to open, not a wrong kind of file, hence Io and not
  // Invalid.
  auto missing = store_file_blob(store(), dir_ / "absent");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind(), ErrorKind::Io);
}

}  // namespace
}  // namespace mor
