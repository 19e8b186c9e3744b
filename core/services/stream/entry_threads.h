// Whole threads for some thoughts: each id leads to the root of the thread it
// belongs to (a deleted thought to the thread it left), and each root found
// comes back once with its thread and the links that touch it. The stream
// view refreshes only the threads a change touched this way.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/records/entry.h"
#include "core/services/thoughts/links_read.h"
#include "core/vault/vault.h"

namespace mor {

inline constexpr size_t kMaxThreadIds = 500;
inline constexpr int kMaxRootSteps = 200;

struct ThreadRoot {
  std::string id;
  std::string context_id;
};

struct Thread {
  std::string root_id;
  std::vector<Entry> entries;
};

struct ThreadsReply {
  std::vector<Thread> threads;  // one per root, in the order the roots were first reached
  std::vector<LinkView> links;
};

// None when the id names no thought, or a deleted one with neither parent nor answered question.
Result<std::optional<ThreadRoot>> find_thread_root(sql::Connection& conn, std::string_view id);

// The first 500 ids are looked at; the rest are ignored. One read transaction on the reader.
Result<ThreadsReply> entry_threads(const Vault& vault, const std::vector<std::string>& ids);

OrderedJson threads_reply_json(const ThreadsReply& reply);

}  // namespace mor
