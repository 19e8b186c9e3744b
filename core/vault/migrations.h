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
#include <functional>
#include <string_view>

#include "core/base/error.h"
#include "core/sql/connection.h"

namespace mor {

inline constexpr int64_t kSchemaVersion = 27;

// The SQL text of version n at index n - 1.
std::string_view migration_text(int64_t version);

// The schema of kSchemaVersion as one script, the same as the migrations leave it.
std::string_view final_schema_text();

// Brings the database from its version up to kSchemaVersion: an empty database
// gets the final schema in one transaction, an older vault runs its migrations.
Status migrate_vault(sql::Connection& conn, std::string_view device_id);
// Runs the migrations one by one and stops after `last_version`; upgrade
// fixtures are built with it.
Status migrate_vault_to(sql::Connection& conn, std::string_view device_id, int64_t last_version);
// Makes the final schema in an empty database, in one transaction.
Status create_final_schema(sql::Connection& conn);

// The settings every read-write connection runs with (after journal_mode).
Status apply_connection_settings(sql::Connection& conn);

namespace migration_testing {
// Where a version's transaction stands when the hook runs: its text, data step
// and new version are in, just before COMMIT; or COMMIT has returned.
enum class Point { BeforeCommit, AfterCommit };
// Runs at both points of every version an upgrade applies (tests kill an
// upgrade there); none by default.
void set_version_hook(std::function<void(int64_t version, Point point)> hook);
}  // namespace migration_testing

}  // namespace mor
