/*
 * Writes checkpoint snapshots as compact JSON and builds the text whose SHA-256 identifies a
 * context's content. Both use the same field writers, so a field added to one of them enters the
 * stored snapshot and the hash together. Key names and their order are part of the hashed text:
 * changing either gives unchanged content a different hash.
 */
#include "core/services/checkpoints/snapshot_text.h"

#include "core/base/hash.h"
#include "core/base/compact_writer.h"

namespace mor {

namespace {

void write_context(CompactWriter& w, const SnapContext& c) {
  w.begin_object();
  w.key("title");
  w.text(c.title);
  w.key("description");
  w.text(c.description);
  w.key("finished");
  // An unfinished context is written with null, so the key is present in both cases.
  if (c.finished)
    w.text(finished_word(*c.finished));
  else
    w.null();
  w.key("current_state");
  w.text(c.current_state);
  w.key("next_action");
  w.text(c.next_action);
  w.key("scratchpad");
  w.text(c.scratchpad);
  w.key("outcome");
  w.text(c.outcome);
  w.end_object();
}

// Takes the fields of a SnapEntry straight from the thought or from a SnapEntry.
template <class T>
void write_entry(CompactWriter& w, const T& e) {
  w.begin_object();
  w.key("id");
  w.text(e.id);
  w.key("kind");
  w.text(entry_kind_word(e.kind));
  w.key("body");
  w.text(e.body);
  w.key("rationale");
  w.text(e.rationale);
  w.key("state");
  w.text(entry_state_word(e.state));
  // Written only when true, so a thought not in progress gives the same text as if the field did
  // not exist.
  if (e.in_progress) {
    w.key("in_progress");
    w.boolean(true);
  }
  w.end_object();
}

template <class T>
void write_ref(CompactWriter& w, const T& r) {
  w.begin_object();
  w.key("id");
  w.text(r.id);
  w.key("kind");
  w.text(ref_kind_word(r.kind));
  w.key("title");
  w.text(r.title);
  w.key("locator");
  w.text(r.locator);
  w.end_object();
}

// Keeps the order of the list, and an empty list becomes an empty array.
template <class List, class WriteOne>
void write_list(CompactWriter& w, const List& list, WriteOne write_one) {
  w.begin_array();
  for (const auto& item : list) write_one(w, item);
  w.end_array();
}

}  // namespace

// Values are passed by position and most are strings, so a swapped pair would compile and put text
// under the wrong field.
SnapContext snap_context_of(const Context& c) {
  return SnapContext{c.title, c.description, c.finished, c.current_state, c.next_action, c.scratchpad, c.outcome};
}

SnapEntry snap_entry_of(const Entry& e) { return SnapEntry{e.id, e.kind, e.body, e.rationale, e.state, e.in_progress}; }

SnapRef snap_ref_of(const Ref& r) { return SnapRef{r.id, r.kind, r.title, r.locator}; }

// A moved thought can still have the state Open, so the state alone is not enough.
bool is_open_of_kind(const Entry& e, EntryKind kind) {
  return e.kind == kind && e.state == EntryState::Open && !e.moved_to;
}

std::string snapshot_to_json(const CheckpointSnapshot& s) {
  std::string out;
  CompactWriter w(out);
  w.begin_object();
  w.key("v");
  w.integer(s.v);
  w.key("content_hash");
  w.text(s.content_hash);
  w.key("context");
  write_context(w, s.context);
  // Holds pointers to the snapshot's own lists, so nothing is copied, and sets the order of their
  // keys. The refs have another element type and are written separately below.
  const std::pair<const char*, const std::vector<SnapEntry>*> lists[] = {
      {"open_questions", &s.open_questions},
      {"active_decisions", &s.active_decisions},
      {"open_actions", &s.open_actions},
      {"entries_since_previous", &s.entries_since_previous},
  };
  for (const auto& [name, list] : lists) {
    w.key(name);
    write_list(w, *list, write_entry<SnapEntry>);
  }
  w.key("refs");
  write_list(w, s.refs, write_ref<SnapRef>);
  w.end_object();
  return out;
}

OrderedJson snapshot_json(const CheckpointSnapshot& snapshot) {
  // The stored text is the one form; the answer object is read back from it in order.
  // The writer only writes valid JSON; the parse is still asked not to throw.
  OrderedJson j = OrderedJson::parse(snapshot_to_json(snapshot), nullptr, false);
  // With exceptions turned off, a failed parse gives a discarded value, which is answered as null.
  return j.is_discarded() ? OrderedJson(nullptr) : j;
}

// The three parts have no names, only fixed places in an array. The context is first reduced to
// its snapshot fields, so a change to its rev alone leaves the text the same. Entries and refs are
// written in the order given, so callers must pass them in a stable order to get equal hashes for
// equal content.
std::string snapshot_content_text(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs) {
  std::string out;
  CompactWriter w(out);
  w.begin_array();
  write_context(w, snap_context_of(context));
  write_list(w, entries, write_entry<Entry>);
  write_list(w, refs, write_ref<Ref>);
  w.end_array();
  return out;
}

std::string snapshot_content_hash(const Context& context, std::span<const Entry> entries, std::span<const Ref> refs) {
  return sha256_hex(snapshot_content_text(context, entries, refs));
}

}  // namespace mor
