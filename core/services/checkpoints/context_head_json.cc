/*
 * Builds the JSON answer for a context panel by handing each part of a ContextHead to the
 * serializer of its record type and collecting the results, with the plain counts, in one ordered
 * object.
 */
#include "core/services/checkpoints/context_head_json.h"

#include "core/records/context_json.h"
#include "core/records/ref_json.h"
#include "core/services/checkpoints/checkpoint_json.h"
#include "core/services/contexts/context_summary_json.h"
#include "core/services/thoughts/link_json.h"

namespace mor {

namespace {

OrderedJson resume_json(const ContextHeadResume& r) {
  OrderedJson j = OrderedJson::object();
  j["checkpoint"] = checkpoint_summary_json(r.checkpoint);
  j["planned"] = r.planned;
  j["new_notes"] = r.new_notes;
  return j;
}

}  // namespace

OrderedJson context_head_json(const ContextHead& h) {
  OrderedJson j = OrderedJson::object();
  j["context"] = serialize_context(h.context);
  // An absent parent is written as null instead of being left out, so the object has the same
  // eleven keys for every context; resume below follows the same rule.
  j["parent"] = h.parent ? serialize_context_summary(*h.parent) : OrderedJson(nullptr);
  j["children"] = serialize_context_summaries(h.children);
  j["resume"] = h.resume ? resume_json(*h.resume) : OrderedJson(nullptr);
  j["references"] = serialize_refs(h.references);
  j["checkpoints"] = checkpoint_summaries_json(h.checkpoints);
  j["links"] = link_views_json(h.links);
  j["open_questions"] = h.open_questions;
  j["open_actions"] = h.open_actions;
  j["explorations"] = h.explorations;
  j["filter_counts"] = filter_counts_json(h.filter_counts);
  return j;
}

}  // namespace mor
