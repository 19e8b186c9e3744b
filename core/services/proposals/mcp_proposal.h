// A proposal from an AI application: its notes become one draft in review,
// drawn from the contexts of what it cites. An application can only cite what
// it may read; anything else it names is dropped and counted on the section.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/services/mcp/tool_service.h"
#include "core/services/proposals/notebook_access.h"
#include "core/vault/write_tx.h"

namespace mor {

struct ResolvedSource {
  std::string source_type;  // entry or exploration_note
  std::string id;           // as cited
  int64_t rev = 0;
  std::vector<std::string> contexts;  // a thought's one context; a note's source contexts, ascending
};

struct ProposedNote {
  std::string title;  // as sent, possibly empty
  std::string text;   // as sent, not blank
  std::vector<ResolvedSource> sources;  // no id twice
  std::optional<std::string> replaces;
  std::optional<std::string> id;      // trimmed
  std::optional<std::string> parent;  // as sent: the id of an earlier note
  int64_t unresolved = 0;             // cited ids that named nothing readable
};

inline constexpr std::string_view kProposalMustCite =
    "a proposal must cite at least one thought or note this client may read";

// A live, unmoved thought of a shared context, or a readable note of a
// readable notebook; none for anything else. Only database failures fail.
Result<std::optional<ResolvedSource>> resolve_source(WriteTx& tx, const ToolCaller& caller, NotebookMemo& memo,
                                                     std::string_view cited_id);

struct CreatedProposal {
  std::string id;
  int64_t sections = 0;
};

// Writes the generation in review, its contexts and one pending section per
// note that changes something, then records the generation's change. The
// arguments are already checked by the tool.
Result<CreatedProposal> create_mcp_proposal(WriteTx& tx, std::string_view client_id, std::string_view client_name,
                                            const std::optional<std::string>& notebook_id,
                                            const std::optional<std::string>& title,
                                            const std::vector<ProposedNote>& notes,
                                            const std::optional<std::string>& request_id,
                                            std::string_view content_hash);

}  // namespace mor
