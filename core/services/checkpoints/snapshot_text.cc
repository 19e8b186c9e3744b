#include "core/services/checkpoints/snapshot_text.h"

#include "core/base/hash.h"
#include "core/records/json_array.h"

namespace mor {

namespace {

OrderedJson snap_context_json(const SnapContext& c) {
  OrderedJson j = OrderedJson::object();
  j["title"] = c.title;
  j["description"] = c.description;
  j["finished"] = c.finished ? OrderedJson(finished_word(*c.finished)) : OrderedJson(nullptr);
  j["current_state"] = c.current_state;
  j["next_action"] = c.next_action;
  j["scratchpad"] = c.scratchpad;
  j["outcome"] = c.outcome;
  return j;
}

OrderedJson snap_entry_json(const SnapEntry& e) {
  OrderedJson j = OrderedJson::object();
  j["id"] = e.id;
  j["kind"] = entry_kind_word(e.kind);
  j["body"] = e.body;
  j["rationale"] = e.rationale;
  j["state"] = entry_state_word(e.state);
  if (e.in_progress) j["in_progress"] = true;
  return j;
}

OrderedJson snap_ref_json(const SnapRef& r) {
  OrderedJson j = OrderedJson::object();
  j["id"] = r.id;
  j["kind"] = ref_kind_word(r.kind);
  j["title"] = r.title;
  j["locator"] = r.locator;
  return j;
}

}  // namespace

SnapContext snap_context_of(const Context& c) {
  return SnapContext{c.title, c.description, c.finished, c.current_state, c.next_action, c.scratchpad, c.outcome};
}

SnapEntry snap_entry_of(const Entry& e) { return SnapEntry{e.id, e.kind, e.body, e.rationale, e.state, e.in_progress}; }

SnapRef snap_ref_of(const Ref& r) { return SnapRef{r.id, r.kind, r.title, r.locator}; }

bool is_open_of_kind(const Entry& e, EntryKind kind) {
  return e.kind == kind && e.state == EntryState::Open && !e.moved_to;
}

OrderedJson snapshot_json(const CheckpointSnapshot& s) {
  OrderedJson j = OrderedJson::object();
  j["v"] = s.v;
  j["content_hash"] = s.content_hash;
  j["context"] = snap_context_json(s.context);
  j["open_questions"] = json_array(s.open_questions, snap_entry_json);
  j["active_decisions"] = json_array(s.active_decisions, snap_entry_json);
  j["open_actions"] = json_array(s.open_actions, snap_entry_json);
  j["entries_since_previous"] = json_array(s.entries_since_previous, snap_entry_json);
  j["refs"] = json_array(s.refs, snap_ref_json);
  return j;
}

std::string snapshot_to_json(const CheckpointSnapshot& snapshot) { return dump_compact(snapshot_json(snapshot)); }

std::string snapshot_content_text(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs) {
  OrderedJson content = OrderedJson::array();
  content.push_back(snap_context_json(snap_context_of(context)));
  content.push_back(json_array(entries, [](const Entry& e) { return snap_entry_json(snap_entry_of(e)); }));
  content.push_back(json_array(refs, [](const Ref& r) { return snap_ref_json(snap_ref_of(r)); }));
  return dump_compact(content);
}

std::string snapshot_content_hash(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs) {
  return sha256_hex(snapshot_content_text(context, entries, refs));
}

}  // namespace mor
