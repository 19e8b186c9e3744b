/*
 * Turns the steps of the demo story into vault writes. A step first looks up the ids behind the
 * labels it refers to, then ticks the seed clock and writes, so an unknown label stops it before
 * time moves. Steps that create a folder, context, thought or capture file the new id under their
 * own label for later steps. Thoughts and answers also leave their stored body behind, which
 * highlight searches. The caller has to name a context with write_in before the first thought, and
 * errors travel back through the returned Status.
 */
#include "core/tutorial/demo_seeder.h"

#include "core/services/mcp/answer_tool_call.h"
#include "core/services/notebooks/notebook_operations.h"
#include "core/services/thoughts/thought_operations.h"
#include "core/services/thoughts/utf16_units.h"
#include "core/services/vault_operations.h"

namespace mor {

// A note may not name itself either: row 1 may have parent 0, but not 1 or 2. An empty table
// passes. notebook depends on this when it uses a parent as an index into the ids of the notes it
// has already written.
bool demo_notes_are_ordered(std::span<const DemoNote> notes) {
  for (size_t i = 0; i < notes.size(); ++i)
    if (notes[i].parent && *notes[i].parent >= i) return false;
  return true;
}

// std::string offsets are bytes, so the text before the match is converted and its units counted.
// In "é one" the phrase "one" is found at byte 3, but "é" is two bytes and one unit, which gives
// the span [2, 5).
std::optional<std::pair<int64_t, int64_t>> utf16_span_of(std::string_view body, std::string_view phrase) {
  const size_t at = body.find(phrase);
  // find returns 0 for an empty phrase, so without the second test such a phrase would give an
  // empty span at the start instead of nothing.
  if (at == std::string_view::npos || phrase.empty()) return std::nullopt;
  const auto start = static_cast<int64_t>(utf16_units(body.substr(0, at)).size());
  return std::pair{start, start + static_cast<int64_t>(utf16_units(phrase).size())};
}

// One map holds the ids of folders, contexts, thoughts, captures and the AI client, so a label
// must be unique across all of them. The kind of thing behind a label is not checked here.
Result<std::string> DemoSeeder::id_of(std::string_view label) const {
  auto it = ids_.find(label);
  if (it == ids_.end()) return fail(CoreError::invalid("the example refers to “" + std::string(label) + "” before writing it"));
  return it->second;
}

Status DemoSeeder::folder(std::string_view label, std::string_view name) {
  clock_.tick();
  MOR_ASSIGN(Folder made, create_folder(clock_.vault, NewFolder{std::string(name), std::nullopt}));
  remember(label, made.id);
  return {};
}

Status DemoSeeder::context(std::string_view label, std::string_view title, std::string_view description,
                           std::optional<std::string_view> folder_label) {
  std::optional<std::string> folder_id;
  if (folder_label) {
    MOR_ASSIGN(folder_id, id_of(*folder_label));
  }
  clock_.tick();
  MOR_ASSIGN(Context made, create_context(clock_.vault, NewContext{std::string(title), std::string(description),
                                                                   std::nullopt, std::move(folder_id)}));
  remember(label, made.id);
  return {};
}

// The context comes from write_in and the parent from its label, independently of each other, so a
// reply is written while the context of its parent is the current one.
Status DemoSeeder::thought(std::string_view label, EntryKind kind, std::string_view body,
                           std::optional<std::string_view> parent_label) {
  MOR_ASSIGN(std::string context_id, id_of(context_label_));
  std::optional<std::string> parent_id;
  if (parent_label) {
    MOR_ASSIGN(parent_id, id_of(*parent_label));
  }
  clock_.tick();
  MOR_ASSIGN(Entry made, add_entry(clock_.vault, NewEntry{context_id, std::move(parent_id), kind, std::string(body),
                                                          std::nullopt}));
  remember(label, made.id);
  // Keeps the body that came back from add_entry, not the argument, so that highlight offsets are
  // counted in the text the vault returned.
  bodies_[std::string(label)] = made.body;
  return {};
}

// Takes no context from write_in: the question's id alone says where the answer belongs. The
// answer gets a label and a kept body of its own, so it can be highlighted or cited like a
// thought.
Status DemoSeeder::answer(std::string_view label, std::string_view question_label, std::string_view body) {
  MOR_ASSIGN(std::string question_id, id_of(question_label));
  clock_.tick();
  MOR_ASSIGN(Entry made, answer_question(clock_.vault, question_id, body));
  remember(label, made.id);
  bodies_[std::string(label)] = made.body;
  return {};
}

Status DemoSeeder::resolve(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(change_entry_state(clock_.vault, id, EntryState::Resolved, std::nullopt));
  return {};
}

Status DemoSeeder::drop(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(change_entry_state(clock_.vault, id, EntryState::Dropped, std::nullopt));
  return {};
}

Status DemoSeeder::in_progress(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(mark_entry_in_progress(clock_.vault, id, true));
  return {};
}

Status DemoSeeder::considered(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(mark_entry_considered(clock_.vault, id, true));
  return {};
}

// Works on labels written by thought or answer. Another label may have an id but has no kept body,
// and fails with the same message as a phrase that does not occur. The match is exact, including
// case.
Status DemoSeeder::highlight(std::string_view label, std::string_view phrase, std::string_view colour) {
  MOR_ASSIGN(std::string id, id_of(label));
  auto body = bodies_.find(label);
  auto span = body == bodies_.end() ? std::nullopt : utf16_span_of(body->second, phrase);
  if (!span) return fail(CoreError::invalid("the example has no “" + std::string(phrase) + "” to mark"));
  clock_.tick();
  MOR_TRY(add_highlight(clock_.vault, id, span->first, span->second, colour));
  return {};
}

Status DemoSeeder::capture(std::string_view label, std::string_view text, std::optional<std::string_view> parent_label) {
  NewCapture input{std::string(text)};
  input.source = "hotkey";
  if (parent_label) {
    MOR_ASSIGN(input.parent_id, id_of(*parent_label));
  }
  clock_.tick();
  MOR_ASSIGN(Capture made, create_capture(clock_.vault, input));
  remember(label, made.id);
  return {};
}

Status DemoSeeder::star(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(update_capture(clock_.vault, id, CapturePatch{.priority = true}));
  return {};
}

Status DemoSeeder::done(std::string_view label) {
  MOR_ASSIGN(std::string id, id_of(label));
  clock_.tick();
  MOR_TRY(update_capture(clock_.vault, id, CapturePatch{.step = TaskStep::Done}));
  return {};
}

// The order of the table and the thought labels are checked before the first write, so a mistake
// in either leaves no half-built notebook.
Status DemoSeeder::notebook(std::string_view title, std::span<const DemoNote> notes,
                            std::span<const std::string_view> thoughts, bool in_knowledge) {
  if (!demo_notes_are_ordered(notes))
    return fail(CoreError::invalid("the example notebook “" + std::string(title) +
                                   "” has a note placed under one that comes after it"));
  std::vector<std::string> thought_ids;
  for (std::string_view label : thoughts) {
    MOR_ASSIGN(std::string id, id_of(label));
    thought_ids.push_back(std::move(id));
  }

  // Read before the tick, as the base for the times below. With 4 notes and 3 thoughts, the notes
  // are set at c0 plus 2 to 5 steps and the links at c0 plus 6 to 8.
  const int64_t c0 = clock_.cursor;
  clock_.tick();
  const Vault& vault = clock_.vault;
  MOR_ASSIGN(std::string notebook_id, create_notebook(vault, std::nullopt));
  MOR_TRY(rename_notebook(vault, notebook_id, title, std::nullopt));
  // The new notebook already has a first note. Its id is fetched here so that row 0 fills that
  // note instead of adding another beside it.
  MOR_ASSIGN(NotebookDetail detail, get_notebook(vault, notebook_id));
  if (detail.notes.empty()) return fail(CoreError::invalid("a new notebook came without its first note"));

  // Notes and links follow at three-minute steps from six minutes after the notebook's tick.
  int64_t at = c0 + 2 * kSeedStepMs;
  // Ids in table order, so a row's parent number is also its index here.
  std::vector<std::string> note_ids;
  for (size_t i = 0; i < notes.size(); ++i) {
    clock_.set_cursor(at);
    std::string note_id = detail.notes.front().id;
    if (i > 0) {
      std::optional<std::string> parent;
      if (notes[i].parent) parent = note_ids[*notes[i].parent];
      MOR_ASSIGN(Note added, add_note(vault, notebook_id, parent, notes[i].title));
      note_id = added.id;
    }
    // The title is sent for every row because row 0 skips add_note and would otherwise keep the
    // title it was created with.
    NotePatch patch;
    patch.title = std::string(notes[i].title);
    patch.body = std::string(notes[i].body);
    MOR_TRY(save_note(vault, note_id, patch, true));
    note_ids.push_back(std::move(note_id));
    at += kSeedStepMs;
  }
  for (const std::string& thought_id : thought_ids) {
    clock_.set_cursor(at);
    MOR_TRY(link_notebook_thought(vault, notebook_id, thought_id));
    at += kSeedStepMs;
  }
  // At the last link's time.
  MOR_TRY(set_notebook_in_knowledge(vault, notebook_id, in_knowledge));
  return {};
}

// The id and parent of a note are names inside the proposal and pass through unchanged, while its
// two sources are story labels and are replaced by ids. The whole proposal takes one tick, however
// many notes it has.
Status DemoSeeder::proposal(std::string_view client_label, std::string_view title, std::string_view request_id,
                            std::span<const DemoSource> notes) {
  MOR_ASSIGN(std::string client_id, id_of(client_label));
  Json list = Json::array();
  for (const DemoSource& note : notes) {
    Json item = Json::object();
    item["id"] = note.id;
    if (note.parent) item["parent"] = *note.parent;
    item["title"] = note.title;
    item["text"] = note.text;
    MOR_ASSIGN(std::string first, id_of(note.first_source));
    MOR_ASSIGN(std::string second, id_of(note.second_source));
    item["sources"] = Json::array({first, second});
    list.push_back(std::move(item));
  }
  Json args = {{"title", title}, {"request_id", request_id}, {"notes", std::move(list)}};
  clock_.tick();
  // The reply is the assistant's to read; only a failure matters here.
  MOR_TRY(answer_tool_call(clock_.vault, client_id, "propose_notes", args));
  return {};
}

}  // namespace mor
