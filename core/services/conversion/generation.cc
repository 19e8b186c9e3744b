/*
 * Turns a row of exploration_generations into a Generation and writes its status changes back.
 * Status and reach are stored as words, and a word outside the known set fails the whole read
 * instead of falling back to a default. The scope is read last, since the row's provider decides
 * which stored forms are accepted. A status change relies on a Generation read earlier in the same
 * transaction, because the logged revision is worked out from it.
 */
#include "core/services/conversion/generation.h"

#include <fmt/format.h>

#include "core/base/words.h"

namespace mor {

namespace {

// Keep these in the order of ConversionStatus: the words are paired with the enum values by
// position, so a new status needs its word at the same place.
constexpr std::string_view kStatusWords[] = {"running", "review", "applied", "partly_applied",
                                             "discarded", "failed", "stopped"};

// Proposals of AI applications: the only rows that may carry the early form.
constexpr std::string_view kProposalProvider = "mcp";

}  // namespace

std::string_view conversion_status_word(ConversionStatus status) { return enum_word(kStatusWords, status); }
std::optional<ConversionStatus> conversion_status_from_word(std::string_view word) {
  return enum_from_word<ConversionStatus>(kStatusWords, word);
}

Result<ConversionStatus> read_generation_status(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::string word, row.text(col));
  auto status = conversion_status_from_word(word);
  if (!status) return fail(sql::conversion_error(col, "invalid input: unknown ConversionStatus: " + word));
  return *status;
}

// NULL is tested before the word is looked up, which keeps "no reach" a valid answer and an
// unknown word an error.
Result<std::optional<Reach>> read_reach(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::optional<std::string> word, row.optional_text(col));
  if (!word) return std::optional<Reach>{};
  auto reach = reach_from_word(*word);
  if (!reach) return fail(sql::conversion_error(col, "invalid input: unknown AiReach: " + *word));
  return std::optional<Reach>(*reach);
}

// The column numbers below follow the SELECT list, so a column added in the middle shifts all
// those after it.
Result<Generation> get_generation(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT id, context_id, exploration_id, status, scope, title, edited_title, "
                                    "connection_id, provider, endpoint, reach, requested_model, findings, stop_reason, "
                                    "error, created_at, updated_at, rev, seen_at, archived_at "
                                    "FROM exploration_generations WHERE id = ?1"));
  stmt.bind(1, id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::not_found(fmt::format("conversion {}", id)));
  Generation g;
  MOR_ASSIGN(g.id, stmt.text(0));
  MOR_ASSIGN(g.context_id, stmt.text(1));
  MOR_ASSIGN(g.exploration_id, stmt.optional_text(2));
  MOR_ASSIGN(g.status, read_generation_status(stmt, 3));
  // Held as a string of its own, so it is still there after the statement is reset.
  MOR_ASSIGN(std::string scope_text, stmt.text(4));
  MOR_ASSIGN(g.title, stmt.text(5));
  MOR_ASSIGN(g.edited_title, stmt.optional_text(6));
  MOR_ASSIGN(g.connection_id, stmt.text(7));
  MOR_ASSIGN(g.provider, stmt.text(8));
  MOR_ASSIGN(g.endpoint, stmt.text(9));
  MOR_ASSIGN(g.reach, read_reach(stmt, 10));
  MOR_ASSIGN(g.requested_model, stmt.text(11));
  MOR_ASSIGN(g.findings, stmt.text(12));
  MOR_ASSIGN(g.stop_reason, stmt.text(13));
  MOR_ASSIGN(g.error, stmt.text(14));
  MOR_ASSIGN(g.created_at, stmt.integer(15));
  MOR_ASSIGN(g.updated_at, stmt.integer(16));
  MOR_ASSIGN(g.rev, stmt.integer(17));
  MOR_ASSIGN(g.seen_at, stmt.optional_integer(18));
  MOR_ASSIGN(g.archived_at, stmt.optional_integer(19));
  stmt.reset();  // the scope may be large: let the statement go before reading it
  // Needs g.provider, read above: only a proposal's row may fall back on the early form.
  MOR_ASSIGN(g.scope, read_scope(scope_text, g.provider == kProposalProvider ? ScopeForm::EarlyProposal
                                                                              : ScopeForm::Current));
  return g;
}

// The database adds one to its own rev, while the change log gets generation.rev + 1. The two
// agree only if the row hasn't moved since it was read: read at 3, both say 4.
Status set_generation_status(WriteTx& tx, const Generation& generation, ConversionStatus status,
                             std::string_view stop_reason, std::string_view error) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("UPDATE exploration_generations SET status = ?2, stop_reason = ?3, error = ?4, "
                                       "updated_at = ?5, rev = rev + 1 WHERE id = ?1"));
  stmt.bind(1, generation.id).bind(2, conversion_status_word(status)).bind(3, stop_reason).bind(4, error);
  stmt.bind(5, tx.now);
  // A refused update returns here, so no change is logged for a row that stayed as it was.
  MOR_TRY(stmt.run());
  return record_change(tx, "generation", generation.id, "put", generation.rev + 1);
}

}  // namespace mor
