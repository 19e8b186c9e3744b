// Checks on the sections of a conversion's draft: the figures a section
// states against the sources it cites, rendered as the model was sent them,
// and the open decisions, facts and questions that no section cites.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/services/conversion/scope.h"
#include "core/services/proposals/findings.h"
#include "core/sql/connection.h"

namespace mor {

// The characters of one rendered source the figures are looked for in.
inline constexpr uint64_t kFiguresSourceCap = 100000;

// unsupported_figures for the section's figures (its text without citation
// groups) that none of its sources holds; a source that cannot be rendered
// is left out, which only weakens the check.
std::optional<Finding> cited_figures_finding(sql::Connection& conn, const std::vector<const ScopeItem*>& sources,
                                             std::string_view section_text);

// For a new notebook: the items marked for coverage whose tags no section
// cites, as one not_reflected finding quoting the first four thoughts. Db
// when reading a thought fails; a thought without a row reads as empty.
Result<std::optional<Finding>> not_reflected(sql::Connection& conn, const Scope& scope,
                                             const std::set<std::string>& cited);

}  // namespace mor
