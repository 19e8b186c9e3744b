/*
 * Turns bytes or a file on disk into an attachment row of a context. Both entry points check the
 * texts, store the content, work out its type and sizes, and then hand over to one shared write
 * transaction. The stored content's sha256 ties the parts together: it names the blob and the
 * thumbnail and becomes the row's locator, so equal content added twice gives two rows with one
 * locator.
 */
#include "core/base/ids.h"
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/blobs/blob_store.h"
#include "core/blobs/mapped_blob.h"
#include "core/media/image_format.h"
#include "core/media/thumbnail.h"
#include "core/records/context.h"
#include "core/services/refs/ref_operations.h"
#include "core/services/thoughts/save_entry.h"
#include "core/vault/recorders.h"
#include "core/vault/write_tx.h"

namespace mor {

namespace {

// What the content check hands to the insert. The sizes are either all there or all missing, and
// missing ones become four nulls in the row.
struct Recognised {
  std::string mime;
  std::optional<Thumbnail> sizes;  // the jpeg itself is dropped once written
};

// The content's type, and a thumbnail's sizes once the thumbnail is written.
Recognised recognise(const Vault& vault, const StoredBlob& stored, std::string_view bytes, std::string_view title) {
  // substr shortens the range when the content has fewer bytes, so short or empty content is
  // simply not recognised.
  auto format = sniff_image_format(bytes.substr(0, kImageSignatureBytes));
  if (!format) return {std::string(mime_for_extension(title)), std::nullopt};
  Recognised out{std::string(image_format_mime(*format)), std::nullopt};
  // A thumbnail that cannot be made or written is no error: the type from the signature stands and
  // the sizes stay empty. A PNG signature followed by junk therefore gives "image/png" without
  // sizes.
  if (auto thumb = make_thumbnail(bytes); thumb && write_thumbnail(vault.thumbnails_folder, stored.sha256, thumb->jpeg)) {
    thumb->jpeg.clear();
    out.sizes = std::move(thumb);
  }
  return out;
}

// Before anything is stored: a refused name leaves no file behind.
Status check_reference_texts(std::string_view title, std::string_view note) {
  MOR_TRY(check_stored_text(title, "an attachment's name"));
  return check_stored_text(note, "a reference's note");
}

// Everything the attachment changes in the database happens in this one transaction, and any step
// that fails ends it with that error.
Result<Ref> insert_attachment(const Vault& vault, std::string_view context_id, std::string_view title,
                              std::string_view note, const StoredBlob& stored, const Recognised& what) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<Ref> {
    if (trim_white_space(stored.sha256).empty()) return fail(CoreError::invalid("a reference needs a location or text"));
    // Checked inside the transaction, so the answer still holds when the row goes in.
    MOR_TRY(require_unarchived_context(tx.conn, context_id));
    const std::string id = new_uuid_v7();
    MOR_ASSIGN(auto stmt, tx.conn.cached(
                              "INSERT INTO refs(id, context_id, kind, title, locator, note, mime, size, created_at, "
                              "updated_at, width, height, thumb_w, thumb_h, origin_kind, origin_identity)\n"
                              "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?9, ?10, ?11, ?12, ?13, ?14, ?15)"));
    // Takes a pointer to a member so that the four size columns share one rule for null, and
    // widens the value to the integer type that is bound.
    auto size_or_null = [&](uint32_t Thumbnail::*field) -> std::optional<int64_t> {
      if (!what.sizes) return std::nullopt;
      return static_cast<int64_t>((*what.sizes).*field);
    };
    stmt.bind(1, id).bind(2, context_id).bind(3, "attachment").bind(4, title).bind(5, stored.sha256).bind(6, note);
    // Parameter 9 fills both created_at and updated_at, so a new row starts with the two equal.
    // That is why 16 columns need only 15 values.
    stmt.bind(7, what.mime).bind(8, static_cast<int64_t>(stored.size)).bind(9, tx.now);
    stmt.bind(10, size_or_null(&Thumbnail::width)).bind(11, size_or_null(&Thumbnail::height));
    stmt.bind(12, size_or_null(&Thumbnail::thumb_w)).bind(13, size_or_null(&Thumbnail::thumb_h));
    stmt.bind(14, actor_kind_word(tx.actor.kind)).bind(15, tx.actor.identity);
    MOR_TRY(stmt.run());
    // Read back so that the values the insert did not give, such as rev, come from the row itself
    // and go unchanged into the change, the revision and the result.
    MOR_ASSIGN(Ref ref, get_ref(tx.conn, id));
    MOR_TRY(record_change(tx, "ref", id, "put", ref.rev));
    // The revision input holds a pointer to this map, so the map has to live until record_revision
    // returns.
    TextMap fields{{"title", ref.title}, {"locator", ref.locator}, {"note", ref.note}};
    MOR_TRY(record_revision(tx.conn, tx.now, tx.device_id, tx.actor,
                            RevisionInput{"ref", id, ref.rev, &fields, std::nullopt}));
    // Comes after the reference's own change, so the log shows the reference first and its context
    // second.
    MOR_TRY(touch_context(tx, context_id));
    return ref;
  });
}

}  // namespace

Result<Ref> add_reference(const Vault& vault, std::string_view context_id, std::string_view title,
                          std::string_view bytes, std::string_view note) {
  MOR_TRY(check_reference_texts(title, note));
  MOR_ASSIGN(StoredBlob stored, store_blob(vault.attachments_folder, bytes));
  Recognised what = recognise(vault, stored, bytes, title);
  return insert_attachment(vault, context_id, title, note, stored, what);
}

Result<Ref> add_file_reference(const Vault& vault, std::string_view context_id, std::string_view title,
                               const std::filesystem::path& source, std::string_view note) {
  MOR_TRY(check_reference_texts(title, note));
  MOR_ASSIGN(StoredBlob stored, store_file_blob(vault.attachments_folder, source));
  // The stored copy, not the source, is what gets looked at: it is the one the name vouches for.
  MOR_ASSIGN(MappedBlob mapped, MappedBlob::map(vault.attachments_folder, stored.sha256));
  // The bytes are a view into the mapping, which stays open until this function returns.
  Recognised what = recognise(vault, stored, mapped.bytes(), title);
  return insert_attachment(vault, context_id, title, note, stored, what);
}

}  // namespace mor
