// Indexes that only make reads quicker. They are not part of the schema: no
// table, column, trigger or user_version changes with them and no migration
// makes them, so a vault with or without them is the same vault to every
// version of the program (an older one keeps them up to date without knowing
// them). Every read gives the same answer without them, only slower; none
// names one with INDEXED BY. The list, with the read each serves and its
// plans without and with it, is in read_indexes.cc.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/vault/vault.h"

namespace mor {

struct ReadIndex {
  std::string_view name;  // every name starts with "read_"
  std::string_view sql;   // CREATE INDEX IF NOT EXISTS …
};

std::span<const ReadIndex> read_indexes();
inline constexpr std::string_view kReadIndexPrefix = "read_";

// A vault of at most this many pages gets them while it opens; a bigger one
// once the program has started (build_read_indexes), its reads correct meanwhile.
inline constexpr int64_t kReadIndexesOnOpenMostPages = 4096;

// The names of those the database lacks, in the list's order.
Result<std::vector<std::string>> missing_read_indexes(sql::Connection& conn);
// Makes the missing ones in one write transaction; with none missing it writes nothing.
Status create_read_indexes(sql::Connection& writer);
// create_read_indexes on the vault's writer under its lock, for the program
// after its start; then its connections' statements name them.
Status build_read_indexes(VaultShared& shared);
// Tells the vault's connections whether the indexes are there (open_vault does).
Status note_read_indexes(VaultShared& shared);

// " INDEXED BY <read_index>" for a statement that may name the read indexes
// (a connection's has_read_indexes()), else " INDEXED BY <otherwise>", or
// nothing when `otherwise` is empty: such a statement is written both ways,
// and both give the same rows.
std::string index_clause(bool read_indexes, std::string_view read_index, std::string_view otherwise = {});

}  // namespace mor
