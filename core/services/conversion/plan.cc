/*
 * Measures the selected material as it will be rendered, then decides between one request and
 * several. The token budget becomes characters at four per token, and the overheads taken off it
 * give the room for a request, a map and a single item. If the measured total fits one request,
 * the units are kept as selected. Otherwise oversized units are split and grouped into maps, while
 * target units are set apart for the write.
 */
#include "core/services/conversion/plan.h"

#include <fmt/format.h>

#include "core/base/text.h"
#include "core/services/conversion/grouping.h"
#include "core/services/conversion/next_request.h"
#include "core/services/conversion/render.h"
#include "core/services/notebooks/notebook_sources.h"

namespace mor {
namespace {

constexpr uint64_t kMapOverhead = 3500;
constexpr uint64_t kItemCapMargin = 600;

Result<std::optional<int64_t>> earliest_synced_seq(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT MIN(synced_seq) FROM exploration_contexts WHERE exploration_id = ?1 "
                                    "AND deleted_at IS NULL AND synced_seq IS NOT NULL"));
  stmt.bind(1, notebook_id);
  // MIN without matching rows still yields one row holding NULL, so a notebook that was never
  // synced gives an empty optional, not an error.
  MOR_TRY(stmt.step());
  return stmt.optional_integer(0);
}

}  // namespace

uint64_t map_chars_of(uint64_t budget_chars) {
  return budget_chars > kMapOverhead ? budget_chars - kMapOverhead : 0;
}

Result<ConversionPlan> plan_conversion(sql::Connection& conn, const ConnectionLimits& limits,
                                       const Destination& destination) {
  if (trim_white_space(limits.model).empty()) return std::unexpected(CoreError::invalid("choose a model"));
  const AnswerMap answers = answer_map(limits.options.answers);
  MOR_ASSIGN(auto material, select_material(conn, limits.options.context_id, destination, limits.options, answers));

  // Widening before the multiplication keeps a large 32-bit token budget from wrapping.
  const uint64_t budget_chars = uint64_t{4} * limits.budget_tokens;
  const uint64_t request_chars = request_chars_of(budget_chars);
  if (limits.budget_tokens < kMinBudgetTokens) {
    return std::unexpected(CoreError::invalid(fmt::format(
        "the model's limits leave too little room for material (at least {} tokens per request are needed)",
        kMinBudgetTokens)));
  }
  // This cannot wrap, because smaller budgets have returned above. At the minimum of 1400 tokens,
  // 5600 characters leave 2400 for the request and 1800 for an item.
  const uint64_t item_cap = request_chars - kItemCapMargin;

  MOR_ASSIGN(auto context_text, render_context_unit(conn, material.items, material.context_unit.lines, item_cap));
  uint64_t total = count_scalars(context_text) + 1;
  std::vector<SizedUnit> sized;
  sized.reserve(material.units.size());
  for (const Unit& unit : material.units) {
    // The unit is copied, not moved: material.units goes into the plan whole at the end, even when
    // the copies are split or moved from.
    SizedUnit entry{.unit = unit, .line_sizes = {}};
    for (const Line& line : unit.lines) {
      MOR_ASSIGN(auto text, render_unit(conn, material.items, line, item_cap));
      const uint64_t width = count_scalars(text);
      entry.line_sizes.push_back(width);
      total += width + 1;
    }
    sized.push_back(std::move(entry));
  }

  ConversionPlan plan;
  if (limits.options.notebook_id) {
    MOR_ASSIGN(auto since, earliest_synced_seq(conn, *limits.options.notebook_id));
    if (since) {
      MOR_ASSIGN(plan.changed_since, count_changed_thoughts_since(conn, material.sources, *since));
    }
  }
  plan.item_cap = item_cap;
  plan.budget_chars = budget_chars;
  // Rounds up, so 4001 characters count as 1001 tokens.
  plan.estimated_tokens = (total + 3) / 4;

  if (total <= request_chars) {
    plan.units = material.units;
    plan.requests = 1;
    plan.hierarchical = false;
  } else {
    std::vector<SizedUnit> for_maps;
    std::vector<Unit> targets;
    for (SizedUnit& entry : sized) {
      if (entry.unit.target) {
        targets.push_back(std::move(entry.unit));
      } else {
        for_maps.push_back(std::move(entry));
      }
    }
    SplitUnits split = split_oversized_units(for_maps, map_chars_of(budget_chars));
    const auto flags = unit_break_flags(split.units, material.items);
    // The groups hold positions in split.units, not in the selected units.
    plan.maps = group_units(split.sizes, flags, map_chars_of(budget_chars));
    plan.units = std::move(split.units);
    // Targets must come after the split units; placed before them, they would shift every position
    // stored in plan.maps.
    for (Unit& unit : targets) plan.units.push_back(std::move(unit));
    // Counts the maps and one write. Merges are left out, as their number depends on how long the
    // replies turn out.
    plan.requests = plan.maps.size() + 1;
    plan.hierarchical = true;
  }
  // Moved last, since the rendering, the break flags and the flat case all read it above.
  plan.material = std::move(material);
  return plan;
}

}  // namespace mor
