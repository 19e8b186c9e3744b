/*
 * Turns rows of a context list into JSON with a fixed key order. The list form calls the row form
 * once per summary, so both give a row the same shape.
 */
#include "core/services/contexts/context_summary_json.h"

#include "core/records/json_members.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson serialize_context_summary(const ContextSummary& s) {
  // The 18 matches the adds below; a new key changes both, and the count in the header.
  JsonMembers j(18);
  j.add("id", s.id);
  j.add("parent_id", json_or_null(s.parent_id));
  j.add("parent_title", json_or_null(s.parent_title));
  j.add("title", s.title);
  // Both branches are wrapped because a conditional expression needs one common type for a word
  // and a null.
  j.add("finished", s.finished ? OrderedJson(finished_word(*s.finished)) : OrderedJson(nullptr));
  j.add("next_action", s.next_action);
  j.add("current_state", s.current_state);
  j.add("last_active_at", s.last_active_at);
  j.add("created_at", s.created_at);
  j.add("open_questions", s.open_questions);
  j.add("open_actions", s.open_actions);
  j.add("child_count", s.child_count);
  j.add("last_checkpoint_note", json_or_null(s.last_checkpoint_note));
  j.add("last_checkpoint_at", json_or_null(s.last_checkpoint_at));
  j.add("last_note", json_or_null(s.last_note));
  j.add("folder_id", json_or_null(s.folder_id));
  j.add("archived_at", json_or_null(s.archived_at));
  j.add("description", s.description);
  return j.take();
}

OrderedJson serialize_context_summaries(const std::vector<ContextSummary>& summaries) {
  OrderedJson list = OrderedJson::array();
  // The JSON type has no reserve of its own, so the room is reserved on the vector inside it.
  list.get_ref<OrderedJson::array_t&>().reserve(summaries.size());
  for (const ContextSummary& s : summaries) list.push_back(serialize_context_summary(s));
  return list;
}

}  // namespace mor
