/*
 * Turns the stored text of a checkpoint's picture into a CheckpointSnapshot, and the kind column
 * into its enum. The text is parsed first, then small read functions walk the JSON in a fixed
 * order, filling one snapshot and sharing one Reader that holds the first failure. Each step runs
 * only if those before it succeeded. The outcome is a whole snapshot or a single conversion
 * failure, so a half-filled one never reaches the caller.
 */
#include "core/records/checkpoint.h"

#include <fmt/format.h>

#include <limits>

#include "core/base/json.h"
#include "core/base/words.h"

namespace mor {

namespace {

// A word's position is its enum value, so the order must stay that of CheckpointKind; "auto" at
// index 1 is Auto.
constexpr std::string_view kKindWords[] = {"manual", "auto", "complete"};

// The first reading failure, kept as a message; every reader returns false after it.
struct Reader {
  std::string error;

  // Returns false so that a reader can report and give up in one statement. A later message is
  // dropped, which keeps the one nearest the cause.
  bool bad(std::string message) {
    if (error.empty()) error = std::move(message);
    return false;
  }
  // The pointer leads into `object` and lives no longer than it. Null means absent, and only a
  // required key leaves a message then; a key holding JSON null counts as present.
  const Json* member(const Json& object, std::string_view record, std::string_view key, bool required) {
    auto it = object.find(key);
    if (it == object.end()) {
      if (required) bad(fmt::format("{} lacks \"{}\"", record, key));
      return nullptr;
    }
    return &*it;
  }
  // An absent optional key succeeds and leaves `out` as it was, so a snapshot without content_hash
  // keeps an empty one. A null there is still refused, since it is present but not a string.
  bool text(const Json& object, std::string_view record, std::string_view key, std::string& out,
            bool required = true) {
    const Json* m = member(object, record, key, required);
    if (!m) return !required;
    if (!m->is_string()) return bad(fmt::format("{}.{} is not a text", record, key));
    out = m->get<std::string>();
    return true;
  }
  // `out` changes only once the word is found in the list, whose order must match the values of E.
  template <class E, size_t N>
  bool word(const Json& object, std::string_view record, std::string_view key, const std::string_view (&words)[N],
            E& out) {
    std::string w;
    if (!text(object, record, key, w)) return false;
    auto e = enum_from_word<E>(words, w);
    if (!e) return bad(fmt::format("{}.{} is not a known word: {}", record, key, w));
    out = *e;
    return true;
  }
};

constexpr std::string_view kEntryKinds[] = {"thought", "observation", "question", "decision",
                                            "insight", "action",      "fact"};
constexpr std::string_view kEntryStates[] = {"open", "resolved", "dropped", "superseded"};
constexpr std::string_view kRefKinds[] = {"url", "file", "attachment", "text"};
constexpr std::string_view kFinished[] = {"completed", "abandoned"};

bool read_context(Reader& r, const Json& j, SnapContext& c) {
  if (!j.is_object()) return r.bad("context is not an object");
  if (!r.text(j, "context", "title", c.title) || !r.text(j, "context", "description", c.description)) return false;
  // An absent key and a null both mean not finished. The null must be caught here, because word()
  // would refuse it as not a text.
  if (auto it = j.find("finished"); it != j.end() && !it->is_null()) {
    Finished f{};
    if (!r.word(j, "context", "finished", kFinished, f)) return false;
    c.finished = f;
  }
  return r.text(j, "context", "current_state", c.current_state) &&
         r.text(j, "context", "next_action", c.next_action) && r.text(j, "context", "scratchpad", c.scratchpad) &&
         r.text(j, "context", "outcome", c.outcome);
}

bool read_entry(Reader& r, const Json& j, SnapEntry& e) {
  if (!j.is_object()) return r.bad("a thought is not an object");
  if (!r.text(j, "thought", "id", e.id) || !r.word(j, "thought", "kind", kEntryKinds, e.kind) ||
      !r.text(j, "thought", "body", e.body) || !r.text(j, "thought", "rationale", e.rationale) ||
      !r.word(j, "thought", "state", kEntryStates, e.state))
    return false;
  // Absence leaves the default false. Unlike `finished`, a null here is an error.
  if (auto it = j.find("in_progress"); it != j.end()) {
    if (!it->is_boolean()) return r.bad("thought.in_progress is not a boolean");
    e.in_progress = it->get<bool>();
  }
  return true;
}

bool read_ref(Reader& r, const Json& j, SnapRef& ref) {
  if (!j.is_object()) return r.bad("a reference is not an object");
  return r.text(j, "reference", "id", ref.id) && r.word(j, "reference", "kind", kRefKinds, ref.kind) &&
         r.text(j, "reference", "title", ref.title) && r.text(j, "reference", "locator", ref.locator);
}

template <class T, class ReadOne>
bool read_list(Reader& r, const Json& snapshot, std::string_view key, std::vector<T>& out, ReadOne read_one) {
  const Json* list = r.member(snapshot, "snapshot", key, true);
  if (!list) return false;
  if (!list->is_array()) return r.bad(fmt::format("snapshot.{} is not a list", key));
  // Sized once so that each element is filled in place. A bad element stops the loop with later
  // ones still at their defaults, which is harmless because the caller discards the snapshot. An
  // empty list is valid.
  out.resize(list->size());
  for (size_t i = 0; i < list->size(); ++i)
    if (!read_one(r, (*list)[i], out[i])) return false;
  return true;
}

bool read_version(Reader& r, const Json& j, int64_t& v) {
  const Json* m = r.member(j, "snapshot", "v", true);
  if (!m) return false;
  // Unsigned values are tested first because they also count as integers, and one above the
  // int64_t maximum would not survive the conversion below: 9223372036854775807 passes,
  // 9223372036854775808 is refused. Negative integers pass; 1.0 is refused as a fraction type.
  if (m->is_number_unsigned()) {
    if (m->get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
      return r.bad("snapshot.v is out of range");
  } else if (!m->is_number_integer()) {
    return r.bad("snapshot.v is not an integer");
  }
  v = m->get<int64_t>();
  return true;
}

}  // namespace

std::string_view checkpoint_kind_word(CheckpointKind kind) { return enum_word(kKindWords, kind); }

std::optional<CheckpointKind> checkpoint_kind_from_word(std::string_view word) {
  return enum_from_word<CheckpointKind>(kKindWords, word);
}

Result<CheckpointKind> checkpoint_kind_from_row(const sql::Statement& row, int col) {
  MOR_ASSIGN(std::string word, row.text(col));
  auto kind = checkpoint_kind_from_word(word);
  if (!kind) return fail(sql::conversion_error(col, "unknown CheckpointKind: " + word));
  return *kind;
}

// `col` plays no part in the reading; it only tells the error which column held the text.
Result<CheckpointSnapshot> read_checkpoint_snapshot(std::string_view text, int col) {
  auto parsed = parse_json_strict(text);
  if (!parsed) return fail(sql::conversion_error(col, "snapshot: " + parsed.error().text()));
  const Json& j = *parsed;
  Reader r;
  CheckpointSnapshot s;
  bool ok = j.is_object() ? true : r.bad("not an object");
  ok = ok && read_version(r, j, s.v) && r.text(j, "snapshot", "content_hash", s.content_hash, false);
  if (ok) {
    const Json* context = r.member(j, "snapshot", "context", true);
    ok = context && read_context(r, *context, s.context);
  }
  // The && chain stops at the first list that fails, so the message names that list or its
  // element.
  ok = ok && read_list(r, j, "open_questions", s.open_questions, read_entry) &&
       read_list(r, j, "active_decisions", s.active_decisions, read_entry) &&
       read_list(r, j, "open_actions", s.open_actions, read_entry) &&
       read_list(r, j, "entries_since_previous", s.entries_since_previous, read_entry) &&
       read_list(r, j, "refs", s.refs, read_ref);
  // The reader's message gets a prefix: a context without a title gives `snapshot: context lacks
  // "title"`.
  if (!ok) return fail(sql::conversion_error(col, "snapshot: " + r.error));
  return s;
}

}  // namespace mor
