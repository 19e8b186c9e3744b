// Readers shared by every row mapper: who created a row, and how a context ended.
#pragma once

#include <optional>
#include <string_view>

#include "core/base/actor.h"
#include "core/sql/statement.h"

namespace mor {

enum class Finished { Completed, Abandoned };

std::string_view finished_word(Finished f);
// "completed" or "abandoned", compared exactly.
std::optional<Finished> finished_from_word(std::string_view word);

// The kind column at `kind_col` and the identity in the column after it.
Result<Actor> actor_from_row(const sql::Statement& row, int kind_col);
// NULL is "not finished"; a word other than the two fails the row.
Result<std::optional<Finished>> finished_from_row(const sql::Statement& row, int col);

}  // namespace mor
