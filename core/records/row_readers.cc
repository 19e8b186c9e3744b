/*
 * Translates finish words and reads the actor and finish columns for the row mappers. The two
 * readers treat unknown words differently: a finish word fails the row, an actor kind does not.
 */
#include "core/records/row_readers.h"

namespace mor {

// Any value but Completed gives "abandoned", so a further Finished value would need its own case
// here and in finished_from_word.
std::string_view finished_word(Finished f) { return f == Finished::Completed ? "completed" : "abandoned"; }

std::optional<Finished> finished_from_word(std::string_view word) {
  if (word == "completed") return Finished::Completed;
  if (word == "abandoned") return Finished::Abandoned;
  return std::nullopt;
}

Result<Actor> actor_from_row(const sql::Statement& row, int kind_col) {
  MOR_ASSIGN(std::string kind, row.text(kind_col));
  MOR_ASSIGN(std::string identity, row.text(kind_col + 1));
  return Actor{std::move(identity), actor_kind_from_word(kind)};
}

Result<std::optional<Finished>> finished_from_row(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::optional<std::string> word, row.optional_text(col));
  // NULL is a success that holds an empty optional, distinct from the failure below.
  if (!word) return std::optional<Finished>{};
  if (auto finished = finished_from_word(*word)) return finished;
  return fail(sql::conversion_error(col, "unknown Finished: " + *word));
}

}  // namespace mor
