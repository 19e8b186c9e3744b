/*
 * Turns a resume brief into an ordered JSON object, handing each record to the serializer of its
 * own type. Keys appear in the order they are assigned, so moving an assignment changes the
 * answer's key order, which a test checks.
 */
#include "core/services/checkpoints/resume_brief_json.h"

#include "core/records/capture_json.h"
#include "core/records/context_json.h"
#include "core/records/json_array.h"
#include "core/records/ref_json.h"
#include "core/services/checkpoints/checkpoint_json.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/services/thoughts/entry_json.h"

namespace mor {

OrderedJson resume_since_json(const ResumeSince& s) {
  OrderedJson j = OrderedJson::object();
  // With nothing changed this is an empty array, not null.
  j["changed_fields"] = s.changed_fields;
  j["new_entries"] = entries_json(s.new_entries);
  j["closed_entries"] = entries_json(s.closed_entries);
  j["scratchpad_chars_before"] = s.scratchpad_chars_before;
  j["scratchpad_chars_now"] = s.scratchpad_chars_now;
  return j;
}

OrderedJson resume_brief_json(const ResumeBrief& b) {
  OrderedJson j = OrderedJson::object();
  j["context"] = serialize_context(b.context);
  // The explicit OrderedJson(nullptr) gives both branches one type and keeps the key present with
  // a null value when there is no parent.
  j["parent"] = b.parent ? serialize_context_summary(*b.parent) : OrderedJson(nullptr);
  j["children"] = serialize_context_summaries(b.children);
  j["last_checkpoint"] = b.last_checkpoint ? checkpoint_json(*b.last_checkpoint) : OrderedJson(nullptr);
  j["since"] = b.since ? resume_since_json(*b.since) : OrderedJson(nullptr);
  j["open_questions"] = entries_json(b.open_questions);
  j["active_decisions"] = entries_json(b.active_decisions);
  j["open_actions"] = entries_json(b.open_actions);
  j["references"] = serialize_refs(b.references);
  j["captures_during"] = json_array(b.captures_during, capture_json);
  return j;
}

}  // namespace mor
