// Answering a question and changing a thought's state. An answer is an
// ordinary top-level thought of the question's context; only its "answers"
// link to the question makes it one.
#include "core/base/outside_text.h"
#include "core/services/thoughts/insert_entry.h"
#include "core/services/thoughts/put_link.h"
#include "core/services/thoughts/save_entry.h"
#include "core/services/thoughts/entry_rules.h"
#include "core/services/thoughts/thought_operations.h"

namespace mor {

namespace {

// The entry goes in first because the link needs its new id. The link runs from the answer to the
// question, and the answer gets no parent, so the link alone ties the two together.
Result<Entry> add_answer(WriteTx& tx, const Entry& question, EntryKind kind, std::string_view body) {
  MOR_ASSIGN(Entry answer, insert_entry(tx, question.context_id, std::nullopt, kind, body, ""));
  MOR_TRY(put_link(tx, EntityType::Entry, answer.id, EntityType::Entry, question.id, Relation::Answers, ""));
  return answer;
}

// Works on its own copy, so the caller's entry keeps the old state and save_entry can be given
// both the stored and the changed version.
Entry with_state(Entry entry, EntryState state) {
  entry.state = state;
  return entry;
}

}  // namespace

// Returns the new answer, not the question. The question is read inside the write, so its kind,
// state and moved mark are judged on what is stored at that time.
Result<Entry> answer_question(const Vault& vault, std::string_view question_id, std::string_view body) {
  MOR_TRY(check_stored_text(body, "an answer"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry question, get_entry(tx.conn, question_id));
    MOR_TRY(ensure_not_moved(question));
    if (question.kind != EntryKind::Question) return fail(CoreError::invalid("only a question can be answered"));
    MOR_ASSIGN(Entry answer, add_answer(tx, question, EntryKind::Thought, body));
    // A question answered again stays as it was resolved.
    if (question.state != EntryState::Resolved)
      MOR_TRY(save_entry(tx, question, with_state(question, EntryState::Resolved)));
    return answer;
  });
}

// Returns the changed entry even when an answer is added with it. Unlike answer_question, the
// caller chooses the answer's kind here.
Result<Entry> change_entry_state(const Vault& vault, std::string_view id, EntryState state,
                                 const std::optional<Answer>& answer) {
  if (answer) MOR_TRY(check_stored_text(answer->body, "an answer"));
  return write_tx(vault, [&](WriteTx& tx) -> Result<Entry> {
    MOR_ASSIGN(Entry stored, get_entry(tx.conn, id));
    MOR_TRY(ensure_not_moved(stored));
    MOR_TRY(check_state_for_kind(stored.kind, state));
    MOR_ASSIGN(Entry saved, save_entry(tx, stored, with_state(stored, state)));
    // The new state has already been saved in this write when the answer is judged, so a refusal
    // here, such as an answer sent with a decision, relies on the returned error to keep that save
    // from being committed.
    if (answer) {
      if (saved.kind != EntryKind::Question || state != EntryState::Resolved)
        return fail(CoreError::invalid("only resolving a question can carry an answer"));
      MOR_TRY(add_answer(tx, saved, answer->kind, answer->body));
    }
    return saved;
  });
}

}  // namespace mor
