/*
 * Copies checkpoint records field by field into ordered JSON objects, so the order of the
 * assignments is the order of the keys; the list form applies the summary form to each element.
 */
#include "core/services/checkpoints/checkpoint_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_array.h"
#include "core/services/checkpoints/snapshot_text.h"

namespace mor {

OrderedJson checkpoint_json(const Checkpoint& c) {
  OrderedJson j = OrderedJson::object();
  j["id"] = c.id;
  j["context_id"] = c.context_id;
  j["kind"] = checkpoint_kind_word(c.kind);
  j["note"] = c.note;
  j["snapshot"] = snapshot_json(c.snapshot);
  j["created_at"] = c.created_at;
  j["origin"] = actor_json(c.origin);
  return j;
}

// Has no snapshot or origin: list_checkpoint_summaries does not select those columns.
OrderedJson checkpoint_summary_json(const CheckpointSummary& c) {
  OrderedJson j = OrderedJson::object();
  j["id"] = c.id;
  j["context_id"] = c.context_id;
  j["kind"] = checkpoint_kind_word(c.kind);
  j["note"] = c.note;
  j["created_at"] = c.created_at;
  return j;
}

OrderedJson checkpoint_summaries_json(std::span<const CheckpointSummary> summaries) {
  return json_array(summaries, checkpoint_summary_json);
}

}  // namespace mor
