/*
 * Turns thoughts and what hangs on them into JSON objects with a fixed key order. Each record has
 * one builder, and the list forms map that builder over a span, so a thought looks the same alone,
 * in a list or inside a vault-wide item. entry_json nests the highlight and notebook builders, and
 * entry_list_item_json nests entry_json.
 */
#include "core/services/thoughts/entry_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_array.h"
#include "core/records/json_members.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson highlight_json(const Highlight& h) {
  JsonMembers j(8);
  j.add("id", h.id);
  j.add("entry_id", h.entry_id);
  j.add("start", h.start);
  j.add("end", h.end);
  j.add("quoted_text", h.quoted_text);
  j.add("color", h.color);
  j.add("resolved", h.resolved);
  j.add("created_at", h.created_at);
  return j.take();
}

OrderedJson highlights_json(std::span<const Highlight> highlights) { return json_array(highlights, highlight_json); }

OrderedJson entry_notebook_ref_json(const EntryNotebookRef& n) {
  JsonMembers j(3);
  j.add("id", n.id);
  j.add("title", n.title);
  j.add("notes", n.notes);
  return j.take();
}

OrderedJson entry_json(const Entry& e) {
  // The 18 is the number of add calls below, as the 8 and the 3s are in the other builders.
  JsonMembers j(18);
  j.add("id", e.id);
  j.add("context_id", e.context_id);
  j.add("kind", entry_kind_word(e.kind));
  j.add("body", e.body);
  j.add("rationale", e.rationale);
  j.add("state", entry_state_word(e.state));
  // An absent time still gets its key, with null as its value, so the set of keys is the same for
  // every thought.
  j.add("resolved_at", json_or_null(e.resolved_at));
  j.add("created_at", e.created_at);
  j.add("updated_at", e.updated_at);
  j.add("rev", e.rev);
  j.add("parent_id", json_or_null(e.parent_id));
  j.add("in_progress", e.in_progress);
  j.add("considered", e.considered);
  j.add("moved_to", json_or_null(e.moved_to));
  j.add("moved_at", json_or_null(e.moved_at));
  j.add("origin", actor_json(e.origin));
  j.add("highlights", highlights_json(e.highlights));
  j.add("explorations", json_array(e.explorations, entry_notebook_ref_json));
  return j.take();
}

OrderedJson entries_json(std::span<const Entry> entries) { return json_array(entries, entry_json); }

OrderedJson entry_list_item_json(const EntryListItem& item) {
  JsonMembers j(3);
  j.add("entry", entry_json(item.entry));
  j.add("context_title", item.context_title);
  // Both branches are wrapped in OrderedJson because the conditional needs one common type for a
  // word and a null.
  j.add("context_finished", item.context_finished ? OrderedJson(finished_word(*item.context_finished)) : OrderedJson(nullptr));
  return j.take();
}

OrderedJson entry_list_items_json(std::span<const EntryListItem> items) {
  return json_array(items, entry_list_item_json);
}

}  // namespace mor
