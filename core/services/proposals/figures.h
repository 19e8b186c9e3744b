// Figures in a section's text (numbers with at least two digits, or one digit
// with a separator or a percent sign) and the check that each one occurs in
// what the section cites.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/services/proposals/findings.h"

namespace mor {

// Distinct, in order of first appearance. Digits glued to a letter (A4, H2O)
// and list numbers at the start of a line (12. or 3)) are not figures.
std::vector<std::string> check_figures(std::string_view text);

// The first 8 figures of the text that the sources' text does not contain, as
// an unsupported_figures finding; none when every figure is found.
std::optional<Finding> unsupported_figures_finding(std::string_view section_text, std::string_view sources_text);

}  // namespace mor
