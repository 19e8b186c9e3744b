// Reading back what a draft section stores as JSON (its sources and its
// findings), and the hash that records the user's acceptance of a section
// that replaces a note the user edited.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/base/error.h"
#include "core/services/proposals/findings.h"
#include "core/services/proposals/proposal_source.h"

namespace mor {

// An array of {tag, source_type, id, rev, contexts}, every key required; Json otherwise.
Result<std::vector<ProposalSource>> read_proposal_sources(std::string_view text);
// An array of {kind, message}, both required; Json otherwise.
Result<std::vector<Finding>> read_findings(std::string_view text);

// Whether some finding is of kind replaces_your_edits; an unreadable text holds none.
bool has_replaces_your_edits(std::string_view findings_text);

// sha256_hex of the base hash, the title and the text joined by single NUL
// bytes: it stands for the note text replaced and the text replacing it.
std::string accepted_diff_hash(std::string_view base_hash, std::string_view title, std::string_view text);

}  // namespace mor
