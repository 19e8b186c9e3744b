/*
 * Adds, resizes and deletes references in a test vault and checks every trace this leaves: the
 * row, the change log, the revisions, the announced batches and the files in the store. The clock
 * stands at kNow, 50000, unless a test moves it, so times can be compared exactly. Stored files
 * are found again by hashing the same bytes, which also proves that the locator is the content's
 * hash.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "core/base/hash.h"
#include "core/blobs/blob_store.h"
#include "core/records/ref_json.h"
#include "core/services/refs/ref_operations.h"
#include "core/services/refs/refs_read.h"
#include "core/testing/file_facts.h"
#include "core/testing/test_images.h"
#include "core/testing/vault_test.h"

namespace mor {
namespace {

namespace fs = std::filesystem;

class References : public testing::VaultTest {
 protected:
  void SetUp() override {
    VaultTest::SetUp();
    add_plan_and_shelved_contexts();
  }
  // Looks for the file by the hash of its bytes, so it works even when the add was refused and
  // returned no locator.
  bool stored(const std::string& bytes) { return fs::exists(*blob_path(vault_.attachments_folder, sha256_hex(bytes))); }
};

TEST_F(References, TheTypeComesFromTheContentBeforeTheName) {
  const std::string png = testing::patterned_image(800, 400, "pngsave_buffer");
  const std::string tiff = testing::patterned_image(30, 20, "tiffsave_buffer");
  // The eight signature bytes of a PNG followed by text: enough to recognise the type, but nothing
  // that can be decoded into a thumbnail.
  const std::string broken_png = std::string("\x89PNG\r\n\x1a\n", 8) + "not really";
  // The sized flag stands for the row's sizes and the thumbnail file together. PNG content wins
  // over the name "holiday.jpg". The TIFF is a real image, yet its content is not recognised and
  // "tif" is not in the extension table, so it ends as plain bytes.
  struct Case {
    const char* title;
    std::string bytes;
    const char* mime;
    bool sized;
  } cases[] = {
      {"holiday.jpg", png, "image/png", true},
      {"NOTES.MD", "# heading\n", "text/markdown", false},
      {"backup.tar.gz", "\x1f\x8b\x08 gzip", "application/octet-stream", false},
      {"Makefile", "all:\n", "application/octet-stream", false},
      {"scan.tif", tiff, "application/octet-stream", false},
      {"broken.png", broken_png, "image/png", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    auto ref = add_reference(vault_, "c1", c.title, c.bytes, "");
    ASSERT_TRUE(ref) << ref.error().display();
    EXPECT_EQ(ref->mime, c.mime);
    EXPECT_EQ(ref->size, static_cast<int64_t>(c.bytes.size()));
    EXPECT_EQ(ref->width.has_value(), c.sized);
    EXPECT_EQ(ref->thumb_h.has_value(), c.sized);
    // The cases all have different bytes and so different locators, which means a thumbnail found
    // here cannot come from another case.
    EXPECT_EQ(fs::exists(*thumb_path(vault_.thumbnails_folder, ref->locator)), c.sized);
  }
  auto shot = add_reference(vault_, "c1", "shot.png", png, "");
  EXPECT_EQ(shot->width, 800);
  EXPECT_EQ(shot->height, 400);
  // The width of 800 is brought down to 640, a factor of 0.8, and the height of 400 follows to
  // 320.
  EXPECT_EQ(shot->thumb_w, 640);
  EXPECT_EQ(shot->thumb_h, 320);
}

TEST_F(References, ExtensionsAreLookedUpWithoutRegardToCase) {
  // The later rows are the edge cases: only the last extension counts, a leading dot starts no
  // extension, a dot in a folder's name is ignored, and an empty name or extension falls back to
  // the general type.
  struct Case {
    const char* name;
    const char* mime;
  } cases[] = {
      {"a.md", "text/markdown"},          {"b.JPEG", "image/jpeg"},          {"c.Jpg", "image/jpeg"},
      {"d.png", "image/png"},             {"e.gif", "image/gif"},            {"f.webp", "image/webp"},
      {"g.pdf", "application/pdf"},       {"h.txt", "text/plain"},           {"i.csv", "text/csv"},
      {"j.json", "application/json"},     {"k.zip", "application/zip"},      {"l.mp3", "audio/mpeg"},
      {"m.wav", "audio/wav"},             {"n.webm", "audio/webm"},          {"o.tar.gz", "application/octet-stream"},
      {"noext", "application/octet-stream"}, {".md", "application/octet-stream"}, {"dir.md/file", "application/octet-stream"},
      {"", "application/octet-stream"},   {"trailing.", "application/octet-stream"},
  };
  for (const auto& c : cases) EXPECT_EQ(mime_for_extension(c.name), c.mime) << c.name;
}

TEST_F(References, AnAttachmentIsOneWriteWithItsChangeRevisionAndTouch) {
  auto ref = add_reference(vault_, "c1", "report.txt", "quarterly numbers", "");
  ASSERT_TRUE(ref) << ref.error().display();
  const std::string sha = sha256_hex("quarterly numbers");
  EXPECT_EQ(ref->kind, RefKind::Attachment);
  EXPECT_EQ(ref->locator, sha);
  EXPECT_EQ(ref->rev, 1);
  EXPECT_EQ(ref->created_at, kNow);
  // Both changes belong to the same write, which is why a single batch is expected further down.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev, ', ') FROM change_log"),
            "ref put 1, context put 1");
  // The keys are in alphabetical order, not in the order the fields are listed when the revision
  // is made.
  EXPECT_EQ(text("SELECT data FROM revisions WHERE entity_type = 'ref'"),
            R"({"locator":")" + sha + R"(","note":"","title":"report.txt"})");
  EXPECT_EQ(count("SELECT last_active_at FROM contexts WHERE id = 'c1'"), kNow);
  ASSERT_EQ(batches_.size(), 1u);
  // The whole JSON text is compared, so a new, renamed or reordered field fails here. The size is
  // the 17 bytes of "quarterly numbers", and the image sizes are null because text has none.
  EXPECT_EQ(serialize_ref(*ref).dump(),
            R"({"id":")" + ref->id + R"(","context_id":"c1","kind":"attachment","title":"report.txt","locator":")" +
                sha + R"(","note":"","mime":"text/plain","size":17,"created_at":50000,"updated_at":50000,"rev":1,)"
                      R"("width":null,"height":null,"thumb_w":null,"thumb_h":null,"origin":{"kind":"user","identity":""}})");

  // Equal bytes share one stored file but not one reference: the second add gets its own id and
  // the same locator.
  auto again = add_reference(vault_, "c1", "copy.txt", "quarterly numbers", "");
  ASSERT_TRUE(again);
  EXPECT_NE(again->id, ref->id);
  EXPECT_EQ(again->locator, ref->locator);
  auto listed = list_context_refs(db(), "c1");
  ASSERT_TRUE(listed);
  ASSERT_EQ(listed->size(), 2u);
  // Both were created at the same clock time, so this also pins the order of a tie: the one added
  // first stays first.
  EXPECT_EQ((*listed)[0].id, ref->id);
}

// The content is stored before the transaction checks the context, so both refusals, archived and
// unknown, leave the file but no row and no announcement.
TEST_F(References, ARefusedAttachmentKeepsItsStoredBytes) {
  auto archived = add_reference(vault_, "c-old", "kept.txt", "bytes for the archive", "");
  ASSERT_FALSE(archived);
  EXPECT_EQ(archived.error().display(), "invalid input: this context is in the Archive. Restore it first");
  EXPECT_TRUE(stored("bytes for the archive"));
  auto missing = add_reference(vault_, "nowhere", "x.txt", "bytes for nowhere", "");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().display(), "not found: context nowhere");
  EXPECT_TRUE(stored("bytes for nowhere"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM refs"), 0);
  EXPECT_TRUE(batches_.empty());
}

TEST_F(References, AFileOnDiskBecomesTheSameAttachmentItsBytesWould) {
  const std::string jpeg = testing::patterned_image(1000, 500, "jpegsave_buffer");
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // the file is read below.
  std::ofstream(dir_ / "photo.jpeg", std::ios::binary) << jpeg;
  auto ref = add_file_reference(vault_, "c1", "photo.jpeg", dir_ / "photo.jpeg", "");
  ASSERT_TRUE(ref) << ref.error().display();
  EXPECT_EQ(ref->locator, sha256_hex(jpeg));
  EXPECT_EQ(ref->mime, "image/jpeg");
  EXPECT_EQ(ref->width, 1000);
  // 1000 by 500 becomes 640 by 320, a factor of 0.64.
  EXPECT_EQ(ref->thumb_h, 320);
  EXPECT_EQ(*read_blob_checked(vault_.attachments_folder, ref->locator), jpeg);
  // Reads the width from the thumbnail file itself, so the file and the sizes in the row are both
  // covered.
  EXPECT_EQ(testing::jpeg_shape(testing::file_bytes(*thumb_path(vault_.thumbnails_folder, ref->locator))).width, 640);
}

TEST_F(References, ImageSizesAreStoredWithoutRevisionOrAnnouncement) {
  // Broken content leaves the sizes null, so the values read later can only come from the call
  // under test.
  auto ref = add_reference(vault_, "c1", "old.png", "\x89PNG\r\n\x1a\n broken", "");
  ASSERT_TRUE(ref);
  const int64_t changes = count("SELECT COUNT(*) FROM change_log");
  const int64_t revisions = count("SELECT COUNT(*) FROM revisions");
  // Forgets the batch that adding the reference announced, so an empty list later speaks for the
  // size update alone.
  batches_.clear();
  // With the clock 500 ahead, an update that touched updated_at would show 50500 instead of 50000.
  vault_.shared->clock_override = kNow + 500;
  ASSERT_TRUE(store_ref_image_sizes(vault_, ref->id, 4000, 3000, 640, 480));
  EXPECT_EQ(text("SELECT width || 'x' || height || ' ' || thumb_w || 'x' || thumb_h || ' rev ' || rev || ' at ' || "
                 "updated_at FROM refs"),
            "4000x3000 640x480 rev 1 at 50000");
  EXPECT_EQ(count("SELECT COUNT(*) FROM change_log"), changes);
  EXPECT_EQ(count("SELECT COUNT(*) FROM revisions"), revisions);
  EXPECT_TRUE(batches_.empty());
  // An id without a row still succeeds, because an update that matches nothing is not an error.
  EXPECT_TRUE(store_ref_image_sizes(vault_, "no-such-ref", 1, 1, 1, 1));
}

TEST_F(References, DeletingLeavesATombstoneAndTheStoredFile) {
  auto ref = add_reference(vault_, "c1", "gone.txt", "soon gone", "");
  ASSERT_TRUE(ref);
  // Moves the clock so that the deletion time, 50010, differs from the creation time.
  vault_.shared->clock_override = kNow + 10;
  ASSERT_TRUE(delete_reference(vault_, ref->id));
  EXPECT_EQ(text("SELECT rev || ' ' || deleted_at || ' ' || updated_at FROM refs"), "2 50010 50010");
  // The first two log rows belong to adding the reference, so only the deletion's own are
  // compared. The context is logged with rev 1 again: touching it does not raise its rev.
  EXPECT_EQ(text("SELECT group_concat(entity_type || ' ' || op || ' ' || rev, ', ') FROM change_log WHERE seq > 2"),
            "ref delete 2, context put 1");
  EXPECT_TRUE(stored("soon gone"));
  // A tombstone counts as not found, so deleting twice is an error and not a silent success.
  auto twice = delete_reference(vault_, ref->id);
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().display(), "not found: reference " + ref->id);
}

}  // namespace
}  // namespace mor
