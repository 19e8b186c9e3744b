/*
 * Creates a notebook together with its first, empty note, and links the thought it starts from if
 * one is given. Everything happens in one write transaction, so a failure at a later step does not
 * leave half a notebook.
 */
#include "core/base/ids.h"
#include "core/records/entry.h"
#include "core/records/notebook_title.h"
#include "core/services/notebooks/note_writes.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/services/notebooks/notebook_thought_links.h"

namespace mor {

Result<std::string> create_notebook(const Vault& vault, const std::optional<std::string>& thought_id) {
  return write_tx(vault, [&](WriteTx& tx) -> Result<std::string> {
    std::string title = "Untitled notebook";
    // The thought is read before anything is written; an unknown id ends the call here.
    if (thought_id) {
      // The thought's context is not consulted: one archived or moved still gives a notebook.
      MOR_ASSIGN(Entry thought, get_entry(tx.conn, *thought_id));
      title = title_from_thought(thought.body);
    }
    std::string id = new_uuid_v7();
    {
      MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO explorations(id, title, created_at, updated_at, origin_kind, "
                                           "origin_identity, destination) "
                                           "VALUES (?1, ?2, ?3, ?3, ?4, ?5, 'knowledge')"));
      // The time is bound once and used for both created_at and updated_at, so a new notebook
      // starts with the two equal.
      stmt.bind(1, id).bind(2, title).bind(3, tx.now);
      stmt.bind(4, actor_kind_word(tx.actor.kind)).bind(5, tx.actor.identity);
      MOR_TRY(stmt.run());
    }
    MOR_TRY(record_change(tx, "exploration", id, "put", 1));
    MOR_TRY(insert_note(tx, id, std::nullopt, "", 0));
    // The link comes last because it refers to the notebook inserted above.
    if (thought_id) MOR_TRY(put_notebook_thought_link(tx, id, *thought_id));
    return id;
  });
}

}  // namespace mor
