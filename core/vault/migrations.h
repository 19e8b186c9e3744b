// The vault's schema versions. user_version is 0 for a new database and the
// number of the last migration applied otherwise; each version runs in one
// transaction (its text, its data step when it has one, the new version).
//
//  1  the first tables: facts, contexts with their status, captures, thoughts,
//     references, checkpoints, revisions, links, change log, full-text indexes
//  2  Inbox lanes and stars; scratchpads become the first thought of their context
//  3  image and thumbnail sizes on references
//  4  thoughts beneath thoughts (same context only)
//  5  actions in progress
//  6  folders, and contexts in folders and in the Archive
//  7  who created each row, and who wrote each revision and change
//  8  indexes for the stream's keyset paging and the marked-thoughts list
//  9  highlights on thoughts
// 10  notebooks of a thought, their notes and note history
// 11  notebooks link to any number of thoughts, have titles and note trees
//     (checked against fingerprints taken before the step)
// 12  Inbox tasks can be done
// 13  Inbox task tree, order, in-progress and rewording; search the shown words
// 14  questions in progress too; plain thoughts taken into account
// 15  thoughts moved to another context
// 16  the work timer
// 17  contexts are finished instead of carrying a status; park checkpoints go
//     (history keeps only real changes)
// 18  the fact kind (the thoughts table's rule loosened in place)
// 19  the per-context AI switch and allowed destinations
// 20  conversions, proposals, their sources and requests; notes are searched
// 21  accepted changes over edited notes
// 22  registered AI applications with their access log
// 23  proposals from AI applications: read state, retries, the contexts drawn on
// 24  exclusions replace per-client grants
// 25  notebooks filed in Knowledge
// 26  the Knowledge search index
// 27  notebooks are never archived
#pragma once

#include <cstdint>
#include <string_view>

#include "core/base/error.h"
#include "core/sql/connection.h"

namespace mor {

inline constexpr int64_t kSchemaVersion = 27;

// The SQL text of version n at index n - 1.
std::string_view migration_text(int64_t version);

// Brings the database from its version up to kSchemaVersion.
Status migrate_vault(sql::Connection& conn, std::string_view device_id);
// Stops after `last_version`; upgrade fixtures are built with it.
Status migrate_vault_to(sql::Connection& conn, std::string_view device_id, int64_t last_version);

// The settings every read-write connection runs with (after journal_mode).
Status apply_connection_settings(sql::Connection& conn);

}  // namespace mor
