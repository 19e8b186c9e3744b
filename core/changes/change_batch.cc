/*
 * Gives change batches their outward form: enum values become words, and a batch becomes an
 * ordered JSON tree that write_change_batch dumps as compact text. The tree is built from the
 * inside out, ends before their event and events before the batch, each finished part being moved
 * into its parent.
 */
#include "core/changes/change_batch.h"

#include "core/base/words.h"

namespace mor {

namespace {
// Position is the enum number: Folder = 6 has "folder" at index 6. A new enumerator needs its word
// at the same place here.
constexpr std::string_view kEntityWords[] = {
    "context",     "entry",           "ref",              "capture",   "checkpoint", "link",       "folder",
    "exploration", "exploration_note", "exploration_link", "ai_policy", "ai_grant",   "generation",
};
constexpr std::string_view kOpWords[] = {"created", "updated", "deleted"};

OrderedJson optional_text(const std::optional<std::string>& value) {
  return value ? OrderedJson(*value) : OrderedJson(nullptr);
}
}  // namespace

std::string_view change_entity_word(ChangeEntity entity) { return enum_word(kEntityWords, entity); }
std::optional<ChangeEntity> entity_type_from_name(std::string_view word) {
  return enum_from_word<ChangeEntity>(kEntityWords, word);
}
std::string_view change_op_word(ChangeOp op) { return enum_word(kOpWords, op); }

OrderedJson change_batch_json(const ChangeBatch& batch) {
  OrderedJson events = OrderedJson::array();
  for (const ChangeEvent& e : batch.events) {
    OrderedJson ends = OrderedJson::array();
    for (const ChangeEnd& end : e.ends) {
      OrderedJson j = OrderedJson::object();
      j["entity"] = change_entity_word(end.entity);
      j["id"] = end.id;
      j["context_id"] = optional_text(end.context_id);
      ends.push_back(std::move(j));
    }
    OrderedJson j = OrderedJson::object();
    // Members are written in the order they are assigned, so moving a line changes the bytes of
    // the output.
    j["entity"] = change_entity_word(e.entity);
    j["op"] = change_op_word(e.op);
    j["id"] = optional_text(e.id);
    j["context_id"] = optional_text(e.context_id);
    j["parent_id"] = optional_text(e.parent_id);
    j["ends"] = std::move(ends);
    j["count"] = e.count;
    events.push_back(std::move(j));
  }
  OrderedJson j = OrderedJson::object();
  j["seq"] = batch.seq;
  j["first_seq"] = batch.first_seq;
  j["events"] = std::move(events);
  j["overflow"] = batch.overflow;
  return j;
}

std::string write_change_batch(const ChangeBatch& batch) { return dump_compact(change_batch_json(batch)); }

}  // namespace mor
