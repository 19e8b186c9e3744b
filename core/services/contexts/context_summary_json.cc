#include "core/services/contexts/context_summary_json.h"

#include "core/records/json_or_null.h"

namespace mor {

OrderedJson serialize_context_summary(const ContextSummary& s) {
  OrderedJson j = OrderedJson::object();
  j["id"] = s.id;
  j["parent_id"] = json_or_null(s.parent_id);
  j["parent_title"] = json_or_null(s.parent_title);
  j["title"] = s.title;
  j["finished"] = s.finished ? OrderedJson(finished_word(*s.finished)) : OrderedJson(nullptr);
  j["next_action"] = s.next_action;
  j["current_state"] = s.current_state;
  j["last_active_at"] = s.last_active_at;
  j["created_at"] = s.created_at;
  j["open_questions"] = s.open_questions;
  j["open_actions"] = s.open_actions;
  j["child_count"] = s.child_count;
  j["last_checkpoint_note"] = json_or_null(s.last_checkpoint_note);
  j["last_checkpoint_at"] = json_or_null(s.last_checkpoint_at);
  j["last_note"] = json_or_null(s.last_note);
  j["folder_id"] = json_or_null(s.folder_id);
  j["archived_at"] = json_or_null(s.archived_at);
  j["description"] = s.description;
  return j;
}

OrderedJson serialize_context_summaries(const std::vector<ContextSummary>& summaries) {
  OrderedJson list = OrderedJson::array();
  for (const ContextSummary& s : summaries) list.push_back(serialize_context_summary(s));
  return list;
}

}  // namespace mor
