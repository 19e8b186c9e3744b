/*
 * Turns notes, linked thoughts, notebook details and lists into JSON objects whose keys keep the
 * order of assignment, so moving an assignment changes the written text. The detail and list
 * builders call the single-item builders for their elements, which gives a note the same form
 * alone, in a list and inside a detail. Nothing is filtered, sorted or cut here: rows come out as
 * the caller's structs hold them.
 */
#include "core/services/notebooks/notebook_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson note_json(const Note& n) {
  OrderedJson j = OrderedJson::object();
  j["id"] = n.id;
  j["exploration_id"] = n.exploration_id;
  j["parent_id"] = json_or_null(n.parent_id);
  j["title"] = n.title;
  j["body"] = n.body;
  j["position"] = n.position;
  j["created_at"] = n.created_at;
  j["updated_at"] = n.updated_at;
  j["rev"] = n.rev;
  j["origin"] = actor_json(n.origin);
  return j;
}

// An empty vector gives [], not null, because j starts as an array.
OrderedJson notes_json(const std::vector<Note>& notes) {
  OrderedJson j = OrderedJson::array();
  for (const Note& n : notes) j.push_back(note_json(n));
  return j;
}

OrderedJson linked_thought_json(const LinkedThought& t) {
  OrderedJson j = OrderedJson::object();
  j["id"] = t.id;
  j["context_id"] = t.context_id;
  j["context_title"] = t.context_title;
  j["context_archived"] = t.context_archived;
  j["context_deleted"] = t.context_deleted;
  // Written as a word such as "fact" or "insight", not as the enum's number.
  j["kind"] = entry_kind_word(t.kind);
  j["body"] = t.body;
  j["created_at"] = t.created_at;
  j["deleted"] = t.deleted;
  j["linked_at"] = t.linked_at;
  return j;
}

OrderedJson notebook_detail_json(const NotebookDetail& d) {
  OrderedJson j = OrderedJson::object();
  j["id"] = d.id;
  j["title"] = d.title;
  j["rev"] = d.rev;
  j["created_at"] = d.created_at;
  j["deleted"] = d.deleted;
  OrderedJson thoughts = OrderedJson::array();
  for (const LinkedThought& t : d.thoughts) thoughts.push_back(linked_thought_json(t));
  // Moved, since the local array is not used again. A notebook without links still gets an empty
  // array under this key.
  j["thoughts"] = std::move(thoughts);
  j["notes"] = notes_json(d.notes);
  return j;
}

OrderedJson notebook_list_item_json(const NotebookListItem& item) {
  OrderedJson j = OrderedJson::object();
  j["id"] = item.id;
  j["title"] = item.title;
  j["notes"] = item.notes;
  j["thoughts"] = item.thoughts;
  j["updated_at"] = item.updated_at;
  j["linked"] = item.linked;
  j["in_knowledge"] = item.in_knowledge;
  return j;
}

OrderedJson notebook_list_json(const std::vector<NotebookListItem>& items) {
  OrderedJson j = OrderedJson::array();
  for (const NotebookListItem& item : items) j.push_back(notebook_list_item_json(item));
  return j;
}

// A summary has its own set of keys, so notebook_list_item_json cannot stand in: also_from is
// extra, and thoughts and linked are absent.
OrderedJson notebook_summaries_json(const std::vector<NotebookSummary>& summaries) {
  OrderedJson out = OrderedJson::array();
  for (const NotebookSummary& s : summaries) {
    OrderedJson j = OrderedJson::object();
    j["id"] = s.id;
    j["title"] = s.title;
    j["notes"] = s.notes;
    j["updated_at"] = s.updated_at;
    j["also_from"] = s.also_from;
    j["in_knowledge"] = s.in_knowledge;
    out.push_back(std::move(j));
  }
  return out;
}

}  // namespace mor
