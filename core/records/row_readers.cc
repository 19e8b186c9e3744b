#include "core/records/row_readers.h"

namespace mor {

std::string_view finished_word(Finished f) { return f == Finished::Completed ? "completed" : "abandoned"; }

Result<Actor> actor_from_row(const sql::Statement& row, int kind_col) {
  MOR_ASSIGN(std::string kind, row.text(kind_col));
  MOR_ASSIGN(std::string identity, row.text(kind_col + 1));
  return Actor{std::move(identity), actor_kind_from_word(kind)};
}

Result<std::optional<Finished>> finished_from_row(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::optional<std::string> word, row.optional_text(col));
  if (!word) return std::optional<Finished>{};
  if (*word == "completed") return std::optional<Finished>(Finished::Completed);
  if (*word == "abandoned") return std::optional<Finished>(Finished::Abandoned);
  return fail(sql::conversion_error(col, "unknown Finished: " + *word));
}

}  // namespace mor
