// The two append-only recorders of the vault's history.
//
// change_log row: seq (autoincrement, never reused), entity_type (a change
// entity word), entity_id, op ("put" for a creation or change, "delete" for a
// tombstone), rev (the entity's rev after the write), at, actor_kind,
// actor_identity.
//
// revisions row: id (UUIDv7), entity_type (context | entry | ref), entity_id,
// parent_id (the previous latest revision, NULL for the first), rev, data (the
// revised fields as compact JSON texts in ascending name order), device_id,
// created_at, actor_kind, actor_identity.
//
// Inside a write both run on the transaction's connection with its time and
// actor; the upgrade steps call them with no actor, so the actor columns take
// their defaults.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "core/base/actor.h"
#include "core/base/json.h"
#include "core/sql/connection.h"

namespace mor {

// Gives the new row's seq.
Result<int64_t> insert_change_log(sql::Connection& conn, int64_t at, const std::optional<Actor>& actor,
                                  std::string_view entity_type, std::string_view entity_id, std::string_view op,
                                  int64_t rev);

struct RevisionInput {
  std::string_view entity_type;
  std::string_view entity_id;
  int64_t rev = 0;
  const TextMap* data = nullptr;
  // A burst of edits by one actor within this many ms of the latest revision leaves one revision.
  std::optional<int64_t> window_ms;
};

// True when a revision row was written; false when the latest one already
// holds the same fields or the window coalesces the edit.
Result<bool> record_revision(sql::Connection& conn, int64_t at, std::string_view device_id,
                             const std::optional<Actor>& actor, const RevisionInput& revision);

}  // namespace mor
