#include "core/services/thoughts/entry_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_array.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson highlight_json(const Highlight& h) {
  OrderedJson j = OrderedJson::object();
  j["id"] = h.id;
  j["entry_id"] = h.entry_id;
  j["start"] = h.start;
  j["end"] = h.end;
  j["quoted_text"] = h.quoted_text;
  j["color"] = h.color;
  j["resolved"] = h.resolved;
  j["created_at"] = h.created_at;
  return j;
}

OrderedJson highlights_json(std::span<const Highlight> highlights) { return json_array(highlights, highlight_json); }

OrderedJson entry_notebook_ref_json(const EntryNotebookRef& n) {
  OrderedJson j = OrderedJson::object();
  j["id"] = n.id;
  j["title"] = n.title;
  j["notes"] = n.notes;
  return j;
}

OrderedJson entry_json(const Entry& e) {
  OrderedJson j = OrderedJson::object();
  j["id"] = e.id;
  j["context_id"] = e.context_id;
  j["kind"] = entry_kind_word(e.kind);
  j["body"] = e.body;
  j["rationale"] = e.rationale;
  j["state"] = entry_state_word(e.state);
  j["resolved_at"] = json_or_null(e.resolved_at);
  j["created_at"] = e.created_at;
  j["updated_at"] = e.updated_at;
  j["rev"] = e.rev;
  j["parent_id"] = json_or_null(e.parent_id);
  j["in_progress"] = e.in_progress;
  j["considered"] = e.considered;
  j["moved_to"] = json_or_null(e.moved_to);
  j["moved_at"] = json_or_null(e.moved_at);
  j["origin"] = actor_json(e.origin);
  j["highlights"] = highlights_json(e.highlights);
  j["explorations"] = json_array(e.explorations, entry_notebook_ref_json);
  return j;
}

OrderedJson entries_json(std::span<const Entry> entries) { return json_array(entries, entry_json); }

OrderedJson entry_list_item_json(const EntryListItem& item) {
  OrderedJson j = OrderedJson::object();
  j["entry"] = entry_json(item.entry);
  j["context_title"] = item.context_title;
  j["context_finished"] =
      item.context_finished ? OrderedJson(finished_word(*item.context_finished)) : OrderedJson(nullptr);
  return j;
}

OrderedJson entry_list_items_json(std::span<const EntryListItem> items) {
  return json_array(items, entry_list_item_json);
}

}  // namespace mor
