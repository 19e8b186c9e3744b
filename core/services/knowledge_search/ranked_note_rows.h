// Notes ranked by words without paying for every match: the weights of all
// matches come from the full-text index alone, and a note's row and snippet
// are read only for the rows a ranked list actually takes.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/sql/connection.h"

namespace mor {

struct RankedNoteRow {
  std::string note_id;
  std::string notebook_id;
  std::string snippet;
};

// The live notes of notebooks in Knowledge that the match text finds, in
// BM25 order (title weighted 4 to the body's 1; lower first, an equal weight
// by full-text rowid), looked at until `most_read` of them have been offered
// to `take` or `most_taken` were taken: the rows taken, in that order, each
// with its snippet. Runs in one read transaction (the caller's, when it holds one).
using TakeNoteRow = std::function<bool(const std::string& note_id, const std::string& notebook_id)>;
Result<std::vector<RankedNoteRow>> ranked_note_rows(sql::Connection& conn, const std::string& match_text,
                                                    int64_t most_read, size_t most_taken, const TakeNoteRow& take);

}  // namespace mor
