/*
 * Runs the reference, stored-file and link commands by name against a temporary vault, a fake
 * shell and a fake desktop, and compares the replies with expected JSON text. A typical test
 * writes a file, grants its path and attaches it, then opens it, asks for its thumbnail or reads
 * its bytes back. Rows in refs, files in the attachment store and the desktop's list of opened
 * targets show what really happened. Several tests change titles or stored bytes directly, without
 * a command, to reach states that attaching alone would not give. Opened targets are counted from
 * a number read beforehand, because the fake desktop is shared.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "app/commands/command_table_test.h"
#include "app/commands/fake_shell_services.h"
#include "app/fs/opened_copy.h"
#include "app/platform/fake_desktop.h"
#include "core/base/hash.h"
#include "core/base/text.h"
#include "core/blobs/blob_store.h"
#include "core/testing/file_facts.h"
#include "core/testing/test_images.h"

namespace mor::app {
namespace {

namespace fs = std::filesystem;
using testing::must_exec;

class RefCommands : public CommandTableTest {
 protected:
  // The runtime folder must exist and be named in XDG_RUNTIME_DIR before a test opens an
  // attachment, since the private copies are expected below it. Two contexts are prepared: c1
  // takes attachments, and c-old, with archived_at set, is there to be refused.
  void SetUp() override {
    CommandTableTest::SetUp();
    // NOLINTNEXTLINE(concurrency-mt-unsafe): before any command runs, on the one thread that runs them.
    setenv("XDG_RUNTIME_DIR", (dir_ / "runtime").c_str(), 1);
    fs::create_directories(dir_ / "runtime");
    states_->manage_shell(shell_);
    // A fixed clock keeps times independent of the machine running the tests.
    vault_.shared->clock_override = 50'000;
    must_exec(vault_.shared->writer, R"(
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c1', 'Plan', 1, 1, 1);
      INSERT INTO contexts(id, title, last_active_at, created_at, updated_at, archived_at)
        VALUES ('c-old', 'Shelved', 1, 1, 1, 2);
    )");
  }

  // A file on disk that the file dialog has handed to the page.
  std::string chosen(const std::string& name, const std::string& content) {
    // Two steps make a path attachable: the file is written below home, and its exact path is
    // granted. A test that wants a refusal leaves out one of them. The name may hold folders,
    // because the parents are created first.
    const fs::path p = dir_ / "home" / name;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << content;
    shell_->path_grants().grant({p.string()});
    return p.string();
  }
  // Goes through the real command, so the bytes are in the attachment store and the row is in refs
  // when the id comes back. The path is pasted into the JSON text as it is, so the title must not
  // hold quotes, backslashes or control characters.
  std::string attach(const std::string& title, const std::string& content) {
    auto reply = call("ref_add_attachments", (R"({"context_id": "c1", "paths": [")" + chosen(title, content) + R"("]})").c_str());
    EXPECT_TRUE(reply.ok) << dump(reply);
    return Json::parse(dump(reply))[0]["id"].get<std::string>();
  }
  // Raw bytes cannot travel in the JSON arguments that call() takes, so this builds the command
  // call by hand and runs the table's entry directly. The string is taken by value, which leaves
  // the caller's copy usable afterwards.
  CommandReply put(std::string bytes) {
    CommandCall c{"blob_put", RawBytes{std::move(bytes)}, "main", states_};
    return run_command(*table_.find("blob_put"), c);
  }
  // Throws if the reply holds JSON instead of raw bytes, so an unexpected error reply ends the
  // test here.
  std::string bytes_of(const CommandReply& r) { return std::get<RawBytes>(r.value).bytes; }
  std::string only(std::string_view sql) { return testing::query_text(vault_.shared->writer, sql); }
  int64_t count(std::string_view sql) { return testing::query_int(vault_.shared->writer, sql); }
  // Each reference has a folder of its own named by its id, so two attachments with the same title
  // do not overwrite each other's copy.
  fs::path opened_folder(const std::string& id) { return dir_ / "runtime/app.moraine.desktop/moraine-open" / id; }

  std::shared_ptr<FakeShellServices> shell_ = std::make_shared<FakeShellServices>(states_);
  FakeDesktop& desktop_ = FakeDesktop::get();
};

// The accepted scheme is matched without regard to case, yet the link reaches the desktop
// unchanged: HTTPS and the capital P of Path are both kept.
TEST_F(RefCommands, OnlyWebAndMailLinksAreOpenedAsSent) {
  // Earlier tests may have left lines here, so each expectation below is an offset from this
  // count.
  const size_t before = desktop_.read_lines().size();
  EXPECT_EQ(ok("open_external", R"({"url": "HTTPS://Example.org/Path?q=1"})"), "null");
  EXPECT_EQ(desktop_.opened(before + 1).back(), "HTTPS://Example.org/Path?q=1");
  EXPECT_EQ(ok("open_external", R"({"url": "mailto:"})"), "null");
  EXPECT_EQ(desktop_.opened(before + 2).back(), "mailto:");
  // The near miss is http:example.org: without the two slashes it is refused, while a bare mailto:
  // above is accepted. All five get the same message, so the reply does not say which part was
  // wrong.
  for (const char* url : {"ftp://example.org/", "file:///etc/passwd", "", "http:example.org", "javascript:alert(1)"}) {
    auto reply = call("open_external", (std::string(R"({"url": ")") + url + R"("})").c_str());
    EXPECT_FALSE(reply.ok) << url;
    EXPECT_EQ(dump(reply), R"({"code":"shell","message":"Only http, https and mailto links can be opened"})");
  }
  // This desktop has no program for plain http.
  auto unhandled = call("open_external", R"({"url": "http://example.org/"})");
  ASSERT_FALSE(unhandled.ok);
  // Only the beginning is compared, because the rest of the message carries the reason for the
  // failure.
  EXPECT_TRUE(dump(unhandled).starts_with(R"({"code":"shell","message":"Could not open the link: )")) << dump(unhandled);
}

// The desktop gets a copy below the runtime folder, not the stored file, so a program that edits
// what it opened cannot change the bytes kept under their checksum.
TEST_F(RefCommands, AnAttachmentOpensThroughAPrivateCopyNamedByItsTitle) {
  const std::string id = attach("Quarterly report.txt", "numbers");
  // Attaching takes the title from the file name, so a title with folders in it has to be written
  // straight into the row. Just the part after the last slash may become the file name; otherwise
  // the .. would lead out of the reference's folder.
  must_exec(vault_.shared->writer, "UPDATE refs SET title = 'drafts/../Quarterly report.txt'");
  const size_t before = desktop_.read_lines().size();
  EXPECT_EQ(ok("ref_open", (R"({"id": ")" + id + R"("})").c_str()), "null");
  const fs::path copy = opened_folder(id) / "Quarterly report.txt";
  EXPECT_EQ(desktop_.opened(before + 1).back(), copy.string());
  EXPECT_EQ(testing::file_bytes(copy), "numbers");
  // The modes are checked at three levels: the copy is readable and writable by its owner alone,
  // and neither its folder nor the shared parent can be entered by another user.
  EXPECT_EQ(testing::file_mode(copy), 0600u);
  EXPECT_EQ(testing::file_mode(opened_folder(id)), 0700u);
  EXPECT_EQ(testing::file_mode(opened_folder(id).parent_path()), 0700u);
  // Opening again replaces what was left there.
  std::ofstream(copy, std::ios::trunc) << "edited by hand";
  EXPECT_EQ(ok("ref_open", (R"({"id": ")" + id + R"("})").c_str()), "null");
  EXPECT_EQ(testing::file_bytes(copy), "numbers");

  // None of these leaves a usable file name: two are empty after the last slash and two name a
  // folder. Each falls back to the fixed name attachment, still inside the reference's own folder.
  for (const char* title : {"", "..", ".", "notes/"}) {
    must_exec(vault_.shared->writer, "UPDATE refs SET title = '" + std::string(title) + "'");
    EXPECT_EQ(ok("ref_open", (R"({"id": ")" + id + R"("})").c_str()), "null") << title;
    EXPECT_EQ(testing::file_bytes(opened_folder(id) / "attachment"), "numbers") << title;
  }
  // Two opens of the report and four in the loop make six.
  EXPECT_EQ(desktop_.opened(before + 6).size(), before + 6);  // none may arrive in a later test
}

// Exercises the naming rule alone, with small limits that make the arithmetic visible. The limit
// counts bytes, while the cut must fall between characters.
TEST(OpenedCopyName, ALongNameIsCutAtACharacterKeepingAShortExtension) {
  const std::string e4 = "\u00e9\u00e9\u00e9\u00e9";  // four characters of two bytes
  struct Case {
    std::string title;
    size_t max_bytes;
    std::string name;
  };
  // The extension is set aside first and the stem gets what is left. With a limit of 10, .pdf
  // takes 4 bytes and leaves 6, so quarterly-report becomes quarte. With a limit of 8, dir/ is
  // dropped, .md takes 3 and five n remain. A name that already fits, such as the ten bytes of
  // report.pdf, is returned whole.
  const Case cases[] = {
      {"report.pdf", 10, "report.pdf"},
      {"quarterly-report.pdf", 10, "quarte.pdf"},
      {e4 + "\u00e9.txt", 10, "\u00e9\u00e9\u00e9.txt"},  // six bytes of room: three whole characters
      {e4 + "\u00e9.txt", 9, "\u00e9\u00e9.txt"},         // five: the third character would be split
      {"a." + std::string(40, 'x'), 10, "a.xxxxxxxx"},  // an extension that long is not kept
      {".hidden-name", 5, ".hidd"},                     // a leading full stop starts no extension
      {"dir/" + std::string(20, 'n') + ".md", 8, "nnnnn.md"},
  };
  for (const auto& c : cases) EXPECT_EQ(opened_copy_name(c.title, c.max_bytes), c.name) << c.title;
}

// The same rule as above, but through ref_open and with the limit of the file system that really
// holds the copy.
TEST_F(RefCommands, AnAttachmentWithATitleTooLongForAFileNameOpensUnderACutName) {
  const std::string id = attach("report.pdf", "numbers");
  const long limit = ::pathconf((dir_ / "runtime").c_str(), _PC_NAME_MAX);
  // pathconf answers -1 on failure or when there is no limit, and this assertion stops the test
  // then, before the value is turned into an unsigned size below.
  ASSERT_GT(limit, 40);
  std::string accented;
  // 2500 characters of two bytes give 5000 bytes, far above the limit, and an odd number of free
  // bytes would fall in the middle of one.
  for (int i = 0; i < 2500; ++i) accented += "\u00e9";
  struct Case {
    std::string title;
    std::string ends_with;
  };
  // The third title has a full stop, but what follows it is too long to count as an extension, so
  // the name is simply cut and ends in x.
  const Case cases[] = {{std::string(5000, 'q') + ".pdf", ".pdf"}, {accented + ".txt", ".txt"},
                        {"notes." + std::string(5000, 'x'), "xxxx"}};
  for (const auto& c : cases) {
    must_exec(vault_.shared->writer, "UPDATE refs SET title = '" + c.title + "'");
    const size_t before = desktop_.read_lines().size();
    EXPECT_EQ(ok("ref_open", (R"({"id": ")" + id + R"("})").c_str()), "null") << c.ends_with;
    // The path is read from the desktop instead of being computed, since the cut name depends on
    // the limit found at run time.
    const fs::path copy = desktop_.opened(before + 1).back();
    const std::string name = copy.filename().string();
    EXPECT_LE(name.size(), static_cast<size_t>(limit));
    // The margin allows for a character that does not fit whole. With a limit of 255, .txt leaves
    // 251 bytes, which hold 125 accented characters or 250 bytes, so the name has 254 bytes and
    // one stays unused.
    EXPECT_GT(name.size(), static_cast<size_t>(limit) - 4) << "cut no shorter than it must be";
    EXPECT_TRUE(name.ends_with(c.ends_with)) << name;
    std::string whole;
    // Decoding and encoding again gives back the same bytes only if the name is valid UTF-8. Half
    // a character at the cut would come back as something else.
    for (char32_t ch : utf8_decode(name)) whole += utf8_encode(ch);
    EXPECT_EQ(whole, name) << "no character is split";
    EXPECT_EQ(copy.parent_path(), opened_folder(id));
    EXPECT_EQ(testing::file_bytes(copy), "numbers");
  }
}

TEST_F(RefCommands, AFileNameWithControlCharactersIsTitledWithoutThem) {
  // The arguments are built as JSON and dumped here, because control characters must be escaped in
  // JSON text; joining strings as the other tests do would make it invalid.
  const Json args = {{"context_id", "c1"}, {"paths", {chosen("odd\x01name\ttab.txt", "x")}}};
  auto made = Json::parse(ok("ref_add_attachments", args.dump().c_str()));
  // Each control character, the tab included, becomes one replacement character, so the title
  // shows that something stood there.
  EXPECT_EQ(made[0]["title"], "odd\ufffdname\ufffdtab.txt");
}

// Writing through a link would put the attachment's bytes into whatever file the link points to.
// The victim file outside the folder shows whether that happened.
TEST_F(RefCommands, APlantedLinkIsReplacedNeverFollowed) {
  const std::string id = attach("plan.txt", "the plan");
  std::ofstream(dir_ / "victim.txt") << "keep me";
  // The folder is made by the test before the first open, so ref_open also has to cope with one
  // that already exists.
  fs::create_directories(opened_folder(id));
  fs::create_symlink(dir_ / "victim.txt", opened_folder(id) / "plan.txt");
  const size_t before = desktop_.read_lines().size();
  EXPECT_EQ(ok("ref_open", (R"({"id": ")" + id + R"("})").c_str()), "null");
  EXPECT_EQ(desktop_.opened(before + 1).back(), (opened_folder(id) / "plan.txt").string());
  EXPECT_EQ(testing::file_bytes(dir_ / "victim.txt"), "keep me");
  // The link itself must be gone and a real file must stand in its place; equal bytes alone would
  // not prove that, as reading follows links.
  EXPECT_FALSE(fs::is_symlink(opened_folder(id) / "plan.txt"));
  EXPECT_EQ(testing::file_bytes(opened_folder(id) / "plan.txt"), "the plan");

  // A link in place of the reference's folder is refused.
  const std::string other = attach("other.txt", "other bytes");
  fs::create_directories(dir_ / "elsewhere");
  // The parent folder exists from the first half of the test, so only the last step of the path is
  // a link. Replacing the file inside would not help here, since the file would land in elsewhere.
  fs::create_symlink(dir_ / "elsewhere", opened_folder(other));
  auto refused = call("ref_open", (R"({"id": ")" + other + R"("})").c_str());
  ASSERT_FALSE(refused.ok);
  EXPECT_TRUE(dump(refused).starts_with(R"({"code":"io")")) << dump(refused);
  EXPECT_TRUE(fs::is_empty(dir_ / "elsewhere"));
}

TEST_F(RefCommands, OpeningChecksTheStoredBytesAndTheReferenceKind) {
  const std::string id = attach("a.txt", "true words");
  // The store names a file by the hash of its content, so the test can find it without asking the
  // reference. The dereference relies on the hash being well formed.
  const fs::path stored = *blob_path(vault_.attachments_folder, sha256_hex("true words"));
  std::ofstream(stored, std::ios::trunc) << "other words";
  auto damaged = call("ref_open", (R"({"id": ")" + id + R"("})").c_str());
  ASSERT_FALSE(damaged.ok);
  // The message names the file by the first 12 digits of the expected hash, not by the
  // attachment's title.
  EXPECT_EQ(dump(damaged), R"({"code":"corrupt","message":"damaged: the stored file )" +
                               sha256_hex("true words").substr(0, 12) + R"( no longer matches its checksum"})");
  // The check comes before anything is left for the desktop: no copy with wrong bytes may remain
  // under the title.
  EXPECT_FALSE(fs::exists(opened_folder(id) / "a.txt"));

  // These rows are inserted directly because attaching makes only file-backed references. One has
  // a title and the other has none; the kind alone decides the refusal.
  must_exec(vault_.shared->writer, R"(
    INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) VALUES
      ('r-url', 'c1', 'url', 'Site', 'https://example.org', 1, 1),
      ('r-text', 'c1', 'text', '', 'a quote', 1, 1);
  )");
  for (const char* ref : {"r-url", "r-text"})
    EXPECT_EQ(dump(call("ref_open", (R"({"id": ")" + std::string(ref) + R"("})").c_str())),
              R"({"code":"invalid","message":"invalid input: this reference is not a file"})");
  EXPECT_EQ(dump(call("ref_open", R"({"id": "nope"})")), R"({"code":"not_found","message":"not found: reference nope"})");
}

// References of kind file point at a path outside the store, so what is there may have changed
// since the row was written. The four rows cover a plain file, a missing one, a pipe and an
// executable script.
TEST_F(RefCommands, AFileReferenceOpensOnlyAnExistingRegularFile) {
  std::ofstream(dir_ / "notes.txt") << "words";
  // Opening a pipe for reading can wait forever for a writer, so a missing check on the file type
  // would hang the test instead of failing it.
  ASSERT_EQ(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
  std::ofstream(dir_ / "setup.sh") << "#!/bin/sh\n";
  // The execute bit makes this a program in the eyes of the desktop; handing it over could run it.
  fs::permissions(dir_ / "setup.sh", fs::perms::owner_all);
  must_exec(vault_.shared->writer, "INSERT INTO refs(id, context_id, kind, title, locator, created_at, updated_at) VALUES "
                                   "('f-ok', 'c1', 'file', 'n', '" + (dir_ / "notes.txt").string() + "', 1, 1), "
                                   "('f-gone', 'c1', 'file', 'g', '" + (dir_ / "gone.txt").string() + "', 1, 1), "
                                   "('f-pipe', 'c1', 'file', 'p', '" + (dir_ / "pipe").string() + "', 1, 1), "
                                   "('f-run', 'c1', 'file', 'r', '" + (dir_ / "setup.sh").string() + "', 1, 1)");
  const size_t before = desktop_.read_lines().size();
  EXPECT_EQ(ok("ref_open", R"({"id": "f-ok"})"), "null");
  EXPECT_EQ(desktop_.opened(before + 1).back(), (dir_ / "notes.txt").string());
  EXPECT_EQ(ok("ref_open", R"({"id": "f-run"})"), "null");
  EXPECT_EQ(desktop_.opened(before + 2).back(), dir_.path().string());  // the script's folder, not the script
  EXPECT_EQ(dump(call("ref_open", R"({"id": "f-gone"})")),
            R"({"code":"shell","message":"Could not open the file: No such file or directory"})");
  EXPECT_EQ(dump(call("ref_open", R"({"id": "f-pipe"})")),
            R"({"code":"shell","message":"Could not open the file: “)" + (dir_ / "pipe").string() +
                R"(” is not a regular file"})");
}

TEST_F(RefCommands, ThumbnailsAreMadeOnceAndSizesWrittenOnce) {
  // The source is twice as wide as the expected thumbnail, so 1280x640 should become 640x320 with
  // its shape kept.
  const std::string png = testing::patterned_image(1280, 640, "pngsave_buffer");
  const std::string id = attach("wide.png", png);
  const std::string sha = sha256_hex(png);
  // Clearing the sizes and removing the thumbnail puts the reference in the state of one that has
  // never been measured, whatever attaching recorded.
  must_exec(vault_.shared->writer, "UPDATE refs SET width = NULL, height = NULL, thumb_w = NULL, thumb_h = NULL");
  fs::remove(*thumb_path(vault_.thumbnails_folder, sha));
  // Counted after the direct update, so that only what the command writes could raise it.
  const int64_t changes = count("SELECT COUNT(*) FROM change_log");

  auto first = call("ref_thumbnail", (R"({"id": ")" + id + R"("})").c_str());
  ASSERT_TRUE(first.ok);
  EXPECT_EQ(testing::jpeg_shape(bytes_of(first)).width, 640);
  // Sizes are derived from the stored bytes, so filling them in is not an edit: rev stays 1 and
  // the change log does not grow.
  EXPECT_EQ(only("SELECT width || 'x' || height || ' ' || thumb_w || 'x' || thumb_h || ' rev ' || rev FROM refs"),
            "1280x640 640x320 rev 1");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log"), changes);

  // Served from the thumbnail store while its file is there.
  std::ofstream(*thumb_path(vault_.thumbnails_folder, sha), std::ios::trunc) << "kept";
  // The text is no JPEG, so getting it back proves that the existing thumbnail was sent as it
  // stood and not made again.
  EXPECT_EQ(bytes_of(call("ref_thumbnail", (R"({"id": ")" + id + R"("})").c_str())), "kept");
  // Made again once it is gone, but the sizes a reference has are not written again.
  fs::remove(*thumb_path(vault_.thumbnails_folder, sha));
  // A width that cannot be right serves as a marker: if the sizes were written again, 7 would turn
  // back into 1280.
  must_exec(vault_.shared->writer, "UPDATE refs SET width = 7");
  EXPECT_EQ(testing::jpeg_shape(bytes_of(call("ref_thumbnail", (R"({"id": ")" + id + R"("})").c_str()))).height, 320);
  EXPECT_EQ(count("SELECT width FROM refs"), 7);
}

// Having no thumbnail is an ordinary answer, not a failure: the reply succeeds with no bytes.
TEST_F(RefCommands, SomeReferencesHaveNoThumbnail) {
  const std::string pdf = attach("paper.pdf", "%PDF-1.4 not an image");
  // The eight signature bytes are those of a real PNG and the rest is not, so the file is taken
  // for an image and fails only when decoded. The length is given because the signature is
  // followed by other content.
  const std::string broken = attach("broken.png", std::string("\x89PNG\r\n\x1a\n", 8) + "garbage");
  // The MIME type claims an image, but a url reference has no stored bytes to make one from.
  must_exec(vault_.shared->writer, "INSERT INTO refs(id, context_id, kind, title, locator, mime, created_at, "
                                   "updated_at) VALUES ('r-url', 'c1', 'url', '', 'https://x.org', 'image/png', 1, 1)");
  for (const std::string& id : {pdf, broken, std::string("r-url")}) {
    auto reply = call("ref_thumbnail", (R"({"id": ")" + id + R"("})").c_str());
    ASSERT_TRUE(reply.ok) << id;
    EXPECT_EQ(bytes_of(reply), "") << id;
  }
  EXPECT_EQ(only("SELECT mime FROM refs WHERE id = '" + broken + "'"), "image/png");
  EXPECT_EQ(count("SELECT COUNT(*) FROM refs WHERE width IS NOT NULL"), 0);
}

TEST_F(RefCommands, OnlyPathsHandedOutInThisRunAreRead) {
  std::ofstream(dir_ / "secret.txt") << "not chosen";
  // The file exists and can be read, so the missing grant is the sole reason for the refusal.
  auto refused = call("ref_add_attachments", (R"({"context_id": "c1", "paths": [")" + (dir_ / "secret.txt").string() + R"("]})").c_str());
  ASSERT_FALSE(refused.ok);
  EXPECT_EQ(dump(refused), R"({"code":"invalid","message":"invalid input: “)" + (dir_ / "secret.txt").string() +
                               R"(” was not chosen in the file dialog or dropped on the window"})");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // A grant is necessary but not enough: the path must also lead to a regular file.
  shell_->path_grants().grant({(dir_ / "fifo").string()});
  auto fifo = call("ref_add_attachments", (R"({"context_id": "c1", "paths": [")" + (dir_ / "fifo").string() + R"("]})").c_str());
  ASSERT_FALSE(fifo.ok);
  EXPECT_EQ(dump(fifo), R"({"code":"invalid","message":"invalid input: “)" + (dir_ / "fifo").string() +
                            R"(” is not a regular file"})");
  // Neither the bytes nor a row may be left behind by a refused path.
  EXPECT_FALSE(fs::exists(*blob_path(vault_.attachments_folder, sha256_hex("not chosen"))));
  EXPECT_EQ(count("SELECT COUNT(*) FROM refs"), 0);
  EXPECT_EQ(ok("ref_add_attachments", R"({"context_id": "c1", "paths": []})"), "[]");
}

TEST_F(RefCommands, AttachingStopsAtTheFirstFailureAndKeepsWhatCameBefore) {
  const std::string first = chosen("one.txt", "first");
  const std::string third = chosen("three.txt", "third");
  // Built by hand because chosen() would create the file, and this one must be granted but absent.
  const std::string second = (dir_ / "home/two.txt").string();
  shell_->path_grants().grant({second});  // handed out, then removed before it was attached
  auto reply = call("ref_add_attachments",
                    (R"({"context_id": "c1", "paths": [")" + first + R"(", ")" + second + R"(", ")" + third + R"("]})").c_str());
  ASSERT_FALSE(reply.ok);
  EXPECT_EQ(dump(reply), R"({"code":"io","message":"io error: No such file or directory"})");
  // Paths are attached one by one in the given order, with no rollback: the first keeps its row,
  // the second fails and the third is never reached.
  EXPECT_EQ(only("SELECT group_concat(title) FROM refs"), "one.txt");
  EXPECT_FALSE(fs::exists(*blob_path(vault_.attachments_folder, sha256_hex("third"))));

  // The same file twice: two references, one stored file.
  auto twice = Json::parse(ok("ref_add_attachments", (R"({"context_id": "c1", "paths": [")" + first + R"(", ")" + first + R"("]})").c_str()));
  ASSERT_EQ(twice.size(), 2u);
  EXPECT_NE(twice[0]["id"], twice[1]["id"]);
  // The locator of an attachment is its content hash, which is why both references can share one
  // stored file.
  EXPECT_EQ(twice[0]["locator"], sha256_hex("first"));
  EXPECT_EQ(twice[1]["title"], "one.txt");

  auto archived = call("ref_add_attachments", (R"({"context_id": "c-old", "paths": [")" + third + R"("]})").c_str());
  EXPECT_EQ(dump(archived),
            R"({"code":"invalid","message":"invalid input: this context is in the Archive. Restore it first"})");
  // The same file was absent from the store earlier in this test. The refused attach has put it
  // there, so bytes are stored before the context is checked.
  EXPECT_TRUE(fs::exists(*blob_path(vault_.attachments_folder, sha256_hex("third"))));
}

TEST_F(RefCommands, PastedBytesAreStoredThenAttached) {
  auto stored = Json::parse(dump(put("pasted pixels")));
  // The reply carries the content hash, which the next command takes as its handle, and the size
  // in bytes: 6 + 1 + 6 = 13.
  EXPECT_EQ(stored.dump(), R"({"sha256":")" + sha256_hex("pasted pixels") + R"(","size":13})");
  auto ref = Json::parse(ok("ref_attach_blob", (R"({"context_id": "c1", "sha256": ")" +
                                                stored["sha256"].get<std::string>() + R"(", "name": "  "})").c_str()));
  // A name of blanks counts as no name and gives the fallback title. With no extension to go by
  // and unrecognised content, the type is the general one.
  EXPECT_EQ(ref["title"], "attachment");
  EXPECT_EQ(ref["mime"], "application/octet-stream");
  // One hash is well formed but unknown and the other is malformed; this command gives both the
  // same answer.
  const std::string never = std::string(64, 'e');
  for (const std::string& sha : {never, std::string("xyz")})
    EXPECT_EQ(dump(call("ref_attach_blob", (R"({"context_id": "c1", "name": "n", "sha256": ")" + sha + R"("})").c_str())),
              R"({"code":"not_found","message":"not found: stored file )" + sha + R"("})");

  // Deleting the reference keeps its bytes.
  EXPECT_EQ(ok("ref_delete", (R"({"id": ")" + ref["id"].get<std::string>() + R"("})").c_str()), "null");
  auto back = call("blob_get", (R"({"sha256": ")" + stored["sha256"].get<std::string>() + R"("})").c_str());
  ASSERT_TRUE(back.ok);
  EXPECT_EQ(bytes_of(back), "pasted pixels");
  // The row is gone after the first delete, so a second one reports that instead of succeeding
  // silently.
  EXPECT_EQ(dump(call("ref_delete", (R"({"id": ")" + ref["id"].get<std::string>() + R"("})").c_str())),
            R"({"code":"not_found","message":"not found: reference )" + ref["id"].get<std::string>() + R"("})");
}

TEST_F(RefCommands, PutTakesRawBytesUpTo64MiB) {
  // A JSON argument named bytes is no substitute for a raw body.
  EXPECT_EQ(dump(call("blob_put", R"({"bytes": "x"})")), R"({"code":"shell","message":"expected raw bytes"})");
  // 64 * 1024 * 1024 = 67,108,864, and exactly that many bytes are still accepted.
  std::string limit(67'108'864, 'z');  // NOLINT(bugprone-string-constructor): the limit itself
  auto accepted = put(limit);
  ASSERT_TRUE(accepted.ok);
  EXPECT_EQ(Json::parse(dump(accepted))["size"], 67'108'864);
  limit.push_back('z');
  // The raw string needs its x delimiter because the message itself contains a closing parenthesis
  // followed by a quote, which would end a plain one.
  EXPECT_EQ(dump(put(limit)), R"x({"code":"shell","message":"That recording is too large (64 MB limit)"})x");
  EXPECT_FALSE(fs::exists(*blob_path(vault_.attachments_folder, sha256_hex(limit))));
  // Storing the same content again is no error and gives the same hash and size.
  EXPECT_EQ(dump(put("twice")), dump(put("twice")));
}

TEST_F(RefCommands, GetAnswersOnlyVerifiedBytes) {
  // Unlike ref_attach_blob, this command tells a malformed hash from one that is merely not
  // stored: invalid here, io below.
  EXPECT_EQ(dump(call("blob_get", R"({"sha256": "abc"})")),
            R"({"code":"invalid","message":"invalid input: not a sha256 hash"})");
  EXPECT_TRUE(dump(call("blob_get", (R"({"sha256": ")" + std::string(64, 'a') + R"("})").c_str()))
                  .starts_with(R"({"code":"io")"));
  auto stored = Json::parse(dump(put("voice")));
  // Five bytes replace five bytes, so a check of the size alone would not notice the change.
  std::ofstream(*blob_path(vault_.attachments_folder, stored["sha256"].get<std::string>()), std::ios::trunc) << "noise";
  EXPECT_EQ(Json::parse(dump(call("blob_get", (R"({"sha256": ")" + stored["sha256"].get<std::string>() + R"("})").c_str())))["code"],
            "corrupt");
}

}  // namespace
}  // namespace mor::app
