// What a conversion is made of, decided before it is measured: the contexts
// with their standings, the notebooks and notes that come with them, every
// citable item and unit, what is left out and why, and the further contexts
// that still need the user's answer. Reads only; the same vault gives the
// same selection whatever order it was filled in.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "core/records/context.h"
#include "core/records/destination.h"
#include "core/services/conversion/checks.h"
#include "core/services/conversion/material.h"
#include "core/vault/vault.h"

namespace mor {

// What the user chose for a conversion (the options of its preview and start).
struct ConversionOptions {
  std::string context_id;
  std::vector<ContextAnswerInput> answers;
  std::vector<std::string> excluded_notebooks;  // unticked linked notebooks
  std::optional<std::string> notebook_id;       // the notebook being updated
  std::vector<std::string> extra_contexts;
  std::vector<std::string> branches;  // top-level thoughts; empty: whole contexts
  std::vector<std::string> input_notebooks;
};

using AnswerMap = std::unordered_map<std::string, ContextAnswer>;
AnswerMap answer_map(const std::vector<ContextAnswerInput>& answers);

struct SelectedContext {
  std::string context_id;
  std::string title;
  Standing standing = Standing::Converted;
};

// The notebook being updated, with its notes counted by who wrote them.
struct UpdateTarget {
  std::string id;
  std::string title;
  int64_t notes = 0;
  int64_t untouched = 0;
  int64_t edited = 0;
  int64_t yours = 0;
  int64_t included = 0;
  std::vector<std::string> contexts;  // ascending
};

struct MaterialSelection {
  Context context;              // the origin
  std::vector<ScopeItem> items;  // context items, gathered contexts' items, note items
  Unit context_unit;
  std::vector<Unit> units;
  std::vector<ConversionNotebook> notebooks;
  std::vector<ContextQuestion> questions;
  std::vector<SelectedContext> contexts;
  std::vector<LeftOut> left_out;
  std::vector<BranchSummary> branches;
  std::vector<std::string> sources;  // the contexts whose own material is sent
  std::optional<UpdateTarget> target;
  int64_t thoughts = 0;
  int64_t answers = 0;
  int64_t notes = 0;
  int64_t references = 0;
};

// unavailable (deleted or archived), saved (its own setting covers the
// destination), else the answer given, else needs_answer.
Result<Standing> context_standing(sql::Connection& conn, std::string_view context_id, const Destination& destination,
                                  const AnswerMap& answers);

// Whether a live notebook has the id.
Result<bool> notebook_exists(sql::Connection& conn, std::string_view notebook_id);

// On the caller's connection (the reader for a preview, the writer inside a
// start). The refusals of require_context_ai_on for the origin; NotFound for
// a further context or notebook that does not exist; Db unchanged.
Result<MaterialSelection> select_material(sql::Connection& conn, std::string_view origin_id,
                                          const Destination& destination, const ConversionOptions& options,
                                          const AnswerMap& answers);
// The same in one read transaction of its own.
Result<MaterialSelection> select_material(const Vault& vault, std::string_view origin_id,
                                          const Destination& destination, const ConversionOptions& options);

}  // namespace mor
