// The JSON forms of the proposal lists and of where notes and notebooks came
// from, in the fixed key order the pages read.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/services/notebooks/note_provenance.h"
#include "core/services/proposals/proposal_list.h"
#include "core/services/proposals/source_context_counts.h"

namespace mor {

OrderedJson proposal_context_json(const ProposalContext& context);
OrderedJson proposal_contexts_json(const std::vector<ProposalContext>& contexts);
OrderedJson proposal_list_json(const std::vector<ProposalListItem>& items);
OrderedJson unread_counts_json(const std::vector<UnreadCount>& counts);

OrderedJson source_contexts_json(const std::vector<SourceContextCount>& rows);
OrderedJson source_view_json(const SourceView& view);
OrderedJson note_provenance_json(const NoteProvenance& provenance);

}  // namespace mor
