#include "core/services/contexts/context_summary_json.h"

#include "core/records/json_or_null.h"

namespace mor {

// The eighteen members appended in order: the keys are distinct, so none is
// looked for first, as the object's own insertion would.
OrderedJson serialize_context_summary(const ContextSummary& s) {
  OrderedJson j(OrderedJson::value_t::object);
  auto& members = static_cast<OrderedJson::object_t::Container&>(j.get_ref<OrderedJson::object_t&>());
  members.reserve(18);
  members.emplace_back("id", s.id);
  members.emplace_back("parent_id", json_or_null(s.parent_id));
  members.emplace_back("parent_title", json_or_null(s.parent_title));
  members.emplace_back("title", s.title);
  members.emplace_back("finished", s.finished ? OrderedJson(finished_word(*s.finished)) : OrderedJson(nullptr));
  members.emplace_back("next_action", s.next_action);
  members.emplace_back("current_state", s.current_state);
  members.emplace_back("last_active_at", s.last_active_at);
  members.emplace_back("created_at", s.created_at);
  members.emplace_back("open_questions", s.open_questions);
  members.emplace_back("open_actions", s.open_actions);
  members.emplace_back("child_count", s.child_count);
  members.emplace_back("last_checkpoint_note", json_or_null(s.last_checkpoint_note));
  members.emplace_back("last_checkpoint_at", json_or_null(s.last_checkpoint_at));
  members.emplace_back("last_note", json_or_null(s.last_note));
  members.emplace_back("folder_id", json_or_null(s.folder_id));
  members.emplace_back("archived_at", json_or_null(s.archived_at));
  members.emplace_back("description", s.description);
  return j;
}

OrderedJson serialize_context_summaries(const std::vector<ContextSummary>& summaries) {
  OrderedJson list = OrderedJson::array();
  list.get_ref<OrderedJson::array_t&>().reserve(summaries.size());
  for (const ContextSummary& s : summaries) list.push_back(serialize_context_summary(s));
  return list;
}

}  // namespace mor
