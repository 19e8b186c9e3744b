/*
 * Runs the model download against a server on this computer and checks the files, the state, the
 * byte count and the wake flag it leaves. The fixture points the indexer at that server and gives
 * it small files with matching digests; a test then swaps single routes to make one file fail,
 * redirect or grow. Downloads run on the test's own thread, so their outcome is settled when the
 * helper returns. The address rules are tested without the fixture, and the last test goes on to
 * load a downloaded model.
 */
#include "knowledge/download_search_model.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "core/base/hash.h"
#include "core/testing/test_embedder.h"
#include "core/testing/vault_test.h"
#include "core/vault/embedder_slot.h"
#include "embed/testing/synthetic_model.h"
#include "knowledge/download_address.h"
#include "knowledge/run_knowledge_index.h"
#include "knowledge/testing/loopback_server.h"

namespace mor {
namespace {

namespace fs = std::filesystem;
using testing::LoopbackServer;
using testing::Route;

std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}
void write_all(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// Sorted because a folder is walked in no fixed order; a folder that cannot be opened gives an
// empty list.
std::vector<std::string> listing(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Index i means the same file throughout: contents_[i], download_files[i] and path(i) belong to
// MODEL_FILES[i], with 0 for config.json, 1 for vocab.txt and 2 for model.safetensors.
class DownloadTest : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    indexer_ = std::make_shared<KnowledgeIndexer>(dir_ / "models" / "bge", vault_);
    // Having an override is also what lets the client ask plain http of 127.0.0.1.
    indexer_->download_base = server_.base() + "/files";
    // Small stand-ins for the three files, with their own digests.
    contents_ = {std::string(743, 'c'), "vocabulary text\n", std::string(70'000, 'w')};
    indexer_->download_files.clear();
    for (size_t i = 0; i < 3; ++i) {
      std::string name(embed::MODEL_FILES[i].name);
      // Size and digest come from the same bytes that are served, so an untouched route passes
      // every check.
      indexer_->download_files.push_back({name, contents_[i].size(), sha256_hex(contents_[i])});
      serve(i, contents_[i]);
    }
  }
  // Sets the route for file i anew, so a test can break a file and later mend it. The expected
  // size and digest do not change with it.
  void serve(size_t i, std::string body, Route::Kind kind = Route::Kind::Body, int status = 200) {
    Route r;
    r.kind = kind;
    r.status = status;
    r.body = std::move(body);
    server_.route(path(i), std::move(r));
  }
  std::string path(size_t i) const { return "/files/" + std::string(embed::MODEL_FILES[i].name); }
  fs::path folder() const { return indexer_->model_folder; }

  // The command's start and then the download on this thread.
  ModelState download() {
    EXPECT_EQ(begin_model_download(*indexer_), DownloadStart::Started);
    {
      std::lock_guard lock(indexer_->wake_mutex);
      // Cleared after the start and before the download, so woken() speaks of this download alone.
      indexer_->wake = false;
    }
    download_search_model(*indexer_);
    return read_model_state(*indexer_);
  }
  bool woken() {
    std::lock_guard lock(indexer_->wake_mutex);
    return indexer_->wake;
  }

  LoopbackServer server_;
  std::shared_ptr<KnowledgeIndexer> indexer_;
  std::vector<std::string> contents_;
};

TEST_F(DownloadTest, FetchesChecksAndPlacesEveryFileThenWakesTheIndex) {
  auto state = download();
  EXPECT_EQ(state.state, ModelStateWord::Missing);
  EXPECT_EQ(state.error, std::nullopt);
  // The exact listing also shows that no ".part" file is left over.
  EXPECT_EQ(listing(folder()), (std::vector<std::string>{"config.json", "model.safetensors", "vocab.txt"}));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(read_all(folder() / embed::MODEL_FILES[i].name), contents_[i]);
  // 743 + 16 + 70,000 = 70,759 bytes.
  EXPECT_EQ(state.downloaded, 743u + contents_[1].size() + contents_[2].size());
  EXPECT_TRUE(woken());
}

TEST_F(DownloadTest, AVerifiedFileIsCountedNotFetchedAndAWrongOneOfTheRightSizeIsFetchedAgain) {
  fs::create_directories(folder());
  write_all(folder() / "config.json", contents_[0]);
  // The right 16 bytes in length but all 'x', so the size check passes and only the digest can
  // turn it down.
  write_all(folder() / "vocab.txt", std::string(contents_[1].size(), 'x'));
  auto state = download();
  EXPECT_EQ(state.state, ModelStateWord::Missing) << state.error.value_or("");
  EXPECT_EQ(server_.requests(path(0)), 0);
  EXPECT_EQ(server_.requests(path(1)), 1);
  EXPECT_EQ(read_all(folder() / "vocab.txt"), contents_[1]);
  // The same 70,759 as a full download: 743 for the file that was skipped, the rest from the two
  // fetched. The rejected local copy adds nothing.
  EXPECT_EQ(state.downloaded, 743u + contents_[1].size() + contents_[2].size());
}

TEST_F(DownloadTest, ASecondStartWhileOneRunsStartsNothingAndALoadedModelRefuses) {
  EXPECT_EQ(begin_model_download(*indexer_), DownloadStart::Started);
  // A made-up count that a second start would set back to 0 if it got past the state check.
  indexer_->downloaded = 500;
  EXPECT_EQ(begin_model_download(*indexer_), DownloadStart::AlreadyRunning);
  EXPECT_EQ(indexer_->downloaded, 500u) << "the running download's count stays";
  // The start looks for a running download before a loaded model, so the state has to leave
  // Downloading for the next refusal to be reached.
  set_model_state(*indexer_, ModelStateWord::Failed, "earlier");
  put_embedder(*vault_.embedder_slot, std::make_shared<testing::TestEmbedder>());
  EXPECT_EQ(begin_model_download(*indexer_), DownloadStart::AlreadyInstalled);
  // A refused start leaves the earlier state as it was.
  EXPECT_EQ(read_model_state(*indexer_).state, ModelStateWord::Failed);
}

// One file served badly, with the message and the leftovers expected from it.
struct FailureCase {
  const char* name;
  size_t file;  // the file served badly
  Route::Kind kind;
  int status;
  // The body keeps its expected length but not its content, so the failure comes from the digest
  // and not the size.
  bool wrong_content;
  std::string message;
  // Whether the ".part" file outlives the failure; among these cases only the broken-off body
  // leaves one.
  bool part_left;
};

TEST_F(DownloadTest, FailuresSetTheStateKeepEarlierFilesAndTidyThePartFile) {
  std::vector<FailureCase> cases = {
      {"a refusal", 1, Route::Kind::Body, 404, false, "the download of vocab.txt was refused (404 Not Found)", false},
      {"a wrong digest", 1, Route::Kind::Body, 200, true,
       "vocab.txt is not the file that was expected, so it was not kept", false},
      {"a broken-off body", 2, Route::Kind::Cut, 200, false, "the download was interrupted. Try again.", true},
      {"an endless body", 2, Route::Kind::Endless, 200, false,
       "model.safetensors is not the file that was expected, so it was not kept", false},
      {"a server error", 0, Route::Kind::Body, 503, false,
       "the download of config.json was refused (503 Service Unavailable)", false},
  };
  for (const auto& c : cases) {
    // Without an empty folder, files placed by the case before would be found in place and never
    // asked for. The Failed state that case left does not block a new start.
    fs::remove_all(folder());
    // All routes are made good again first, since the case before spoiled one of them.
    for (size_t i = 0; i < 3; ++i) serve(i, contents_[i]);
    std::string body = c.wrong_content ? std::string(contents_[c.file].size(), '?') : contents_[c.file];
    serve(c.file, body, c.kind, c.status);
    auto state = download();
    EXPECT_EQ(state.state, ModelStateWord::Failed) << c.name;
    EXPECT_EQ(state.error.value_or(""), c.message) << c.name;
    // A failure returns before the index is woken.
    EXPECT_FALSE(woken()) << c.name;
    std::string name(embed::MODEL_FILES[c.file].name);
    EXPECT_EQ(fs::exists(folder() / (name + ".part")), c.part_left) << c.name;
    EXPECT_FALSE(fs::exists(folder() / name)) << c.name;
    // Files are fetched in index order, so those below the failing one are already placed. When
    // file 0 fails there are none to check.
    for (size_t i = 0; i < c.file; ++i) {
      EXPECT_EQ(read_all(folder() / embed::MODEL_FILES[i].name), contents_[i]) << c.name << ": earlier files stay";
    }
  }
}

TEST_F(DownloadTest, ARetryAfterAnInterruptionFetchesThatFileFromItsStart) {
  serve(2, contents_[2], Route::Kind::Cut);
  EXPECT_EQ(download().error.value_or(""), "the download was interrupted. Try again.");
  ASSERT_TRUE(fs::exists(folder() / "model.safetensors.part"));
  serve(2, contents_[2]);
  auto state = download();
  EXPECT_EQ(state.state, ModelStateWord::Missing) << state.error.value_or("");
  // Equality with the whole content shows that the bytes left from the first try were not kept in
  // front of the new ones.
  EXPECT_EQ(read_all(folder() / "model.safetensors"), contents_[2]);
  EXPECT_FALSE(fs::exists(folder() / "model.safetensors.part"));
  // One request over both runs: the second run found config.json by its digest.
  EXPECT_EQ(server_.requests(path(0)), 1) << "files already in place are not fetched again";
}

TEST_F(DownloadTest, RedirectsAreFollowedOnlyWhereTheDownloadMayGo) {
  auto redirect = [&](const std::string& from, const std::string& to) {
    Route r;
    r.kind = Route::Kind::Redirect;
    r.status = 302;
    r.location = to;
    server_.route(from, r);
  };
  // A chain of redirects on this computer is followed to the file.
  redirect(path(0), server_.base() + "/hop/1");
  // The first hop names a full address and this one only a path, so both forms of Location are
  // followed.
  redirect("/hop/1", "/hop/2");
  server_.route("/hop/2", Route{Route::Kind::Body, 200, contents_[0], "", nullptr});
  auto state = download();
  EXPECT_EQ(state.state, ModelStateWord::Missing) << state.error.value_or("");
  EXPECT_EQ(read_all(folder() / "config.json"), contents_[0]);

  // Plain http elsewhere is never asked.
  fs::remove_all(folder());
  // Keeps the colon, as in ":8080", ready to follow another host name.
  std::string port = server_.base().substr(server_.base().rfind(':'));
  redirect(path(0), "http://localhost" + port + "/hop/2");
  EXPECT_EQ(download().error.value_or(""), "cannot reach huggingface.co. Check the connection and try again.");
  EXPECT_EQ(server_.requests("/hop/2"), 1) << "only the first round reached it";

  // Eleven redirects in a row are too many.
  for (int i = 0; i <= 10; ++i) redirect("/loop/" + std::to_string(i), "/loop/" + std::to_string(i + 1));
  // The step from the file's path to /loop/0 is the first redirect and the one from /loop/8 to
  // /loop/9 the tenth. The answer of /loop/9 would be the eleventh, so /loop/9 is asked once and
  // /loop/10 not at all.
  redirect(path(0), "/loop/0");
  EXPECT_EQ(download().error.value_or(""), "cannot reach huggingface.co. Check the connection and try again.");
  EXPECT_EQ(server_.requests("/loop/10"), 0);
  EXPECT_EQ(server_.requests("/loop/9"), 1);
}

TEST_F(DownloadTest, ProgressNeverGoesBack) {
  contents_[2] = std::string(4'000'000, 'p');
  // The expected size and digest must follow the new content, or the download would end as a wrong
  // file.
  indexer_->download_files[2] = {"model.safetensors", contents_[2].size(), sha256_hex(contents_[2])};
  serve(2, contents_[2]);
  std::atomic<bool> done{false};
  std::vector<uint64_t> seen;
  // Samples the atomic count while the download runs on the test's thread.
  std::thread watcher([&] {
    while (!done) seen.push_back(indexer_->downloaded.load());
  });
  download();
  done = true;
  // Joined before `seen` is read, because the vector itself has no lock.
  watcher.join();
  // Equal neighbours pass; only a drop between two samples fails.
  EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
  EXPECT_EQ(indexer_->downloaded.load(), 743u + contents_[1].size() + contents_[2].size());
}

TEST(DownloadAddress, TheOverrideNeedsTheDataFolderAndLosesItsTrailingSlashes) {
  EXPECT_EQ(download_base_override(false, "http://127.0.0.1:9000"), std::nullopt);
  EXPECT_EQ(download_base_override(true, std::nullopt), std::nullopt);
  EXPECT_EQ(download_base_override(true, ""), std::nullopt);
  // Both trailing slashes go, and the one inside the path stays.
  EXPECT_EQ(download_base_override(true, "http://127.0.0.1:9000/m//"), "http://127.0.0.1:9000/m");
  EXPECT_EQ(download_address(std::string("http://127.0.0.1:9000/m"), "vocab.txt"), "http://127.0.0.1:9000/m/vocab.txt");
  EXPECT_EQ(download_address(std::nullopt, "vocab.txt"),
            "https://huggingface.co/BAAI/bge-small-en-v1.5/resolve/5c38ec7c405ec4b44b94cc5a9bb96e735b38267a/vocab.txt");
}

TEST(DownloadAddress, PlainHttpGoesOnlyToThisComputerUnderTheOverride) {
  struct Case {
    const char* url;
    bool with_override, allowed;
  };
  for (const Case& c : std::vector<Case>{
           {"https://huggingface.co/x", false, true},
           {"https://cdn.example.org/x", false, true},
           {"http://huggingface.co/x", false, false},
           {"http://127.0.0.1:8080/x", false, false},
           {"http://127.0.0.1:8080/x", true, true},
           {"http://localhost:8080/x", true, false},
           {"http://127.0.0.2:8080/x", true, false},
           {"ftp://127.0.0.1/x", true, false},
           {"not a url", true, false},
       }) {
    EXPECT_EQ(download_may_reach(c.url, c.with_override), c.allowed) << c.url;
  }
}

// The real files of the synthetic model, served and checked against digests
// made for them, and then loaded by the woken index.
TEST_F(DownloadTest, TheDownloadedModelIsLoadedByTheIndex) {
  const fs::path& synthetic = embed::testing::shared_synthetic_folder();
  indexer_->download_files.clear();
  for (size_t i = 0; i < 3; ++i) {
    std::string bytes = read_all(synthetic / embed::MODEL_FILES[i].name);
    // The digest is taken before the bytes are moved into the route below.
    indexer_->download_files.push_back({std::string(embed::MODEL_FILES[i].name), bytes.size(), sha256_hex(bytes)});
    serve(i, std::move(bytes));
  }
  auto state = download();
  // Still Missing after a good download: the files are there, but no index turn has loaded them.
  ASSERT_EQ(state.state, ModelStateWord::Missing) << state.error.value_or("");
  EXPECT_EQ(state.downloaded, embed::MODEL_FILES_TOTAL_SIZE);
  EXPECT_TRUE(embed::model_files_complete(folder()));
  // Returns because the download set the wake flag; the turn then runs on this thread, so its
  // result can be checked at once.
  wait_for_wake(*indexer_);
  index_turn(*indexer_);
  EXPECT_EQ(read_model_state(*indexer_).state, ModelStateWord::Ready);
  // The slot that makes begin_model_download answer AlreadyInstalled is now filled.
  auto loaded = current_embedder(*vault_.embedder_slot);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(loaded->model_id(), "BAAI/bge-small-en-v1.5@5c38ec7");
}

}  // namespace
}  // namespace mor
