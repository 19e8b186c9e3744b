// A conversion's plan: the chosen connection's token budget, the material
// selected for it, and whether one request carries it all (flat) or it is
// condensed in map requests first (hierarchical). Reads only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records/destination.h"
#include "core/services/conversion/selection.h"
#include "core/sql/connection.h"

namespace mor {

inline constexpr uint32_t kMinBudgetTokens = 1400;

// What conversion_limits makes of the chosen connection.
struct ConnectionLimits {
  ConversionOptions options;
  std::string model;  // as stored
  uint32_t budget_tokens = 0;
  uint32_t output_tokens = 0;
  Destination destination;
};

struct ConversionPlan {
  MaterialSelection material;
  std::optional<int64_t> changed_since;
  std::vector<Unit> units;
  std::vector<std::vector<uint64_t>> maps;  // positions in `units`, one list per map request
  uint64_t item_cap = 0;
  uint64_t budget_chars = 0;
  uint64_t estimated_tokens = 0;
  uint64_t requests = 0;
  bool hierarchical = false;
};

// The characters one map request's units may fill: 4 × budget − 3500, 0 when smaller.
uint64_t map_chars_of(uint64_t budget_chars);

// On the caller's connection: the reader under a preview's read lock, the
// writer inside a start, so both give the same plan. Invalid "choose a
// model" for a model of white space only, Invalid for a budget below
// kMinBudgetTokens; the selection's and the rendering's errors unchanged.
Result<ConversionPlan> plan_conversion(sql::Connection& conn, const ConnectionLimits& limits,
                                       const Destination& destination);

}  // namespace mor
