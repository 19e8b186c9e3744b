// The JSON forms in which page commands answer with notes and notebooks. Keys
// come in record order; an absent parent is null, never left out.
#pragma once

#include <vector>

#include "core/base/json.h"
#include "core/records/note.h"
#include "core/services/notebooks/context_notebooks.h"
#include "core/services/notebooks/notebook_list.h"
#include "core/services/notebooks/notebook_read.h"

namespace mor {

OrderedJson note_json(const Note& note);
OrderedJson notes_json(const std::vector<Note>& notes);
OrderedJson linked_thought_json(const LinkedThought& thought);
OrderedJson notebook_detail_json(const NotebookDetail& detail);
OrderedJson notebook_list_item_json(const NotebookListItem& item);
OrderedJson notebook_list_json(const std::vector<NotebookListItem>& items);
OrderedJson notebook_summaries_json(const std::vector<NotebookSummary>& summaries);

}  // namespace mor
