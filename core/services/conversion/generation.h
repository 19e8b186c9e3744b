// One conversion or proposal: a row of exploration_generations read with its
// scope, its status words, and the one status change that every stop, the
// run and resume make.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/records/reach.h"
#include "core/services/conversion/scope.h"
#include "core/sql/statement.h"
#include "core/vault/write_tx.h"

namespace mor {

enum class ConversionStatus { Running, Review, Applied, PartlyApplied, Discarded, Failed, Stopped };

std::string_view conversion_status_word(ConversionStatus status);
std::optional<ConversionStatus> conversion_status_from_word(std::string_view word);

struct Generation {
  std::string id;
  std::string context_id;
  std::optional<std::string> exploration_id;
  ConversionStatus status = ConversionStatus::Running;
  Scope scope;
  std::string title;
  std::optional<std::string> edited_title;
  std::string connection_id;
  std::string provider;
  std::string endpoint;
  std::optional<Reach> reach;  // none for a proposal
  std::string requested_model;
  std::string findings;  // the stored JSON list, unparsed
  std::string stop_reason;
  std::string error;
  int64_t created_at = 0;
  int64_t updated_at = 0;
  int64_t rev = 0;
  std::optional<int64_t> seen_at;
  std::optional<int64_t> archived_at;
};

// A column holding one of the seven words; another text is a conversion
// error of that column whose cause is Invalid "unknown ConversionStatus: <word>".
Result<ConversionStatus> read_generation_status(const sql::Statement& row, int col);
// The same for a reach; NULL reads as none.
Result<std::optional<Reach>> read_reach(const sql::Statement& row, int col);

// NotFound "conversion <id>"; Json when the scope is not readable (proposals
// of AI applications may also carry the early proposal form); Db for a
// failing query or column. Changes nothing.
Result<Generation> get_generation(sql::Connection& conn, std::string_view id);

// Status, stop reason and error as given, updated_at = the transaction's time,
// rev + 1, and one "generation" change. Db when the database refuses (a
// decided conversion). The old status is not checked here.
Status set_generation_status(WriteTx& tx, const Generation& generation, ConversionStatus status,
                             std::string_view stop_reason, std::string_view error);

}  // namespace mor
