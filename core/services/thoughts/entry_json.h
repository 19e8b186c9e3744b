// The JSON forms of a thought, its highlights and its notebooks, as every
// command that answers with thoughts sends them.
#pragma once

#include <span>

#include "core/base/json.h"
#include "core/records/entry.h"
#include "core/services/thoughts/entries_read.h"

namespace mor {

// Keys "id", "entry_id", "start", "end", "quoted_text", "color", "resolved", "created_at".
OrderedJson highlight_json(const Highlight& highlight);
OrderedJson highlights_json(std::span<const Highlight> highlights);

// Keys "id", "title", "notes".
OrderedJson entry_notebook_ref_json(const EntryNotebookRef& notebook);

// The 18 keys in record order: absent values null, the flags booleans, the
// origin {kind, identity}, `highlights` and `explorations` lists (empty unless filled).
OrderedJson entry_json(const Entry& entry);
OrderedJson entries_json(std::span<const Entry> entries);

// Keys "entry", "context_title", "context_finished" (a finish word or null).
OrderedJson entry_list_item_json(const EntryListItem& item);
OrderedJson entry_list_items_json(std::span<const EntryListItem> items);

}  // namespace mor
