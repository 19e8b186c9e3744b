// Vaults shaped like long use, made by bulk SQL: a context's thoughts as roots,
// chains beneath them and answers to its questions; then the variety real use
// leaves (resolved, dropped, in-progress, taken-into-account, moved and deleted
// thoughts, deleted links and notebooks); then what lies around the thoughts
// (checkpoints, references, Inbox tasks, the Archive, work sessions). The read
// benchmarks and the reply comparisons seed their vaults with these.
#pragma once

#include <string>

#include "core/base/error.h"
#include "core/sql/connection.h"
#include "core/vault/vault.h"

namespace mor::testing {

// `size` thoughts in `context` (which must exist), ids "<context>-r<i>",
// "-c<i>" and "-a<i>": 30 % roots (a third of them questions), 55 % in chains
// of five beneath the roots, 15 % answers linked to the questions; created
// from `t0` on, a root every second.
Status seed_shaped_context(sql::Connection& conn, const std::string& context, int64_t size, int64_t t0);

// Gives the context's thoughts the states of use, chosen by rowid so the same
// seed always gives the same vault. `moved_to` names another live context.
Status vary_thoughts(sql::Connection& conn, const std::string& context, const std::string& moved_to);

// Notebooks nb-0 … nb-<notebooks - 1> (nb-3 deleted, each with a note), one in
// ten of the live thoughts linked to them (some links deleted), and links
// between neighbouring thoughts and from and to the context itself.
Status link_thoughts(sql::Connection& conn, const std::string& context, int64_t notebooks);

// Checkpoints of every kind (written through the real service at fixed
// clock times), references, Inbox tasks taken during the context (some done,
// some dismissed), archived folders and contexts, and stopped work sessions.
Status surround_context(const Vault& vault, const std::string& context);

}  // namespace mor::testing
