// Reading thoughts: a context's live thoughts, and the two vault-wide lists
// of thoughts by kind and state and of marked thoughts.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/records/entry.h"
#include "core/records/row_readers.h"
#include "core/vault/vault.h"

namespace mor {

// A thought of a vault-wide list with the context it stands in.
struct EntryListItem {
  Entry entry;
  std::string context_title;
  std::optional<Finished> context_finished;
};

// Every live thought of the context (moved ones included), oldest first, ties
// in insertion order. On the caller's connection (its lock or its
// transaction); the context itself is not looked up.
Result<std::vector<Entry>> list_context_entries(sql::Connection& conn, std::string_view context_id);
Result<std::vector<Entry>> list_context_entries(const Vault& vault, std::string_view context_id);

inline constexpr int64_t kEntryListByKindLimit = 200;
inline constexpr int64_t kEntryListMarkedLimit = 300;

// Live thoughts of live contexts outside the Archive, newest first (ties: the
// later insert first), of the kind and in the state when given; asking for
// open leaves moved thoughts out. The limit goes to SQL as it is: a negative
// one lists everything, 0 nothing.
Result<std::vector<EntryListItem>> list_entries_by_kind(const Vault& vault, std::optional<EntryKind> kind,
                                                        std::optional<EntryState> state, int64_t limit);

// Live questions, decisions, actions, insights and facts of live contexts
// outside the Archive, any state, moved ones included; newest first, ties by
// id descending. Read as a range of the entries_marked index.
Result<std::vector<EntryListItem>> list_marked_entries(const Vault& vault, int64_t limit);

}  // namespace mor
