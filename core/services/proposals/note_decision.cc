/*
 * Decides what a proposed section does to a notebook being updated and copies that choice into the
 * section. decide_against_note reads the live target, rules out an unchanged text, then goes by
 * who wrote the note; without a usable target it looks for a deleted generated note of the same
 * title. apply_note_decision adds to `replaced` and the next decision reads it, so the two must
 * alternate section by section.
 */
#include "core/services/proposals/note_decision.h"

#include "core/base/text.h"
#include "core/records/note_hash.h"

namespace mor {

namespace {

// Read in one query, so that the text, its hash and rev describe the same state of the note.
struct TargetNote {
  std::string title;
  std::string body;
  std::optional<std::string> generated_hash;
  int64_t rev = 0;
  std::optional<std::string> parent_id;
};

Result<std::optional<TargetNote>> live_note_of(WriteTx& tx, std::string_view note_id, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT title, body, generated_hash, rev, parent_id FROM exploration_notes "
                                       "WHERE id = ?1 AND exploration_id = ?2 AND deleted_at IS NULL"));
  stmt.bind(1, note_id).bind(2, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<TargetNote>{};
  TargetNote note;
  MOR_ASSIGN(note.title, stmt.text(0));
  MOR_ASSIGN(note.body, stmt.text(1));
  MOR_ASSIGN(note.generated_hash, stmt.optional_text(2));
  MOR_ASSIGN(note.rev, stmt.integer(3));
  MOR_ASSIGN(note.parent_id, stmt.optional_text(4));
  return std::optional<TargetNote>(std::move(note));
}

// Ignores case and outer spaces, so " old idea " meets a deleted "Old Idea". Requiring a
// generated_hash keeps out deleted notes that have none.
Result<bool> deleted_generated_note_titled(WriteTx& tx, std::string_view notebook_id, std::string_view title) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT EXISTS (SELECT 1 FROM exploration_notes WHERE exploration_id = ?1 "
                                       "AND deleted_at IS NOT NULL AND generated_hash IS NOT NULL "
                                       "AND lower(trim(title)) = lower(trim(?2)))"));
  stmt.bind(1, notebook_id).bind(2, title);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return false;
  return stmt.flag(0);
}

}  // namespace

Result<NoteDecision> decide_against_note(WriteTx& tx, std::string_view notebook_id, std::string_view section_title,
                                         std::string_view section_text, const std::optional<std::string>& target_note_id,
                                         const std::set<std::string>& replaced) {
  if (target_note_id && !replaced.contains(*target_note_id)) {
    MOR_ASSIGN(auto note, live_note_of(tx, *target_note_id, notebook_id));
    if (note) {
      // Titles must match exactly while bodies are compared without outer white space. This comes
      // before the question of authorship, so repeating a user's own note word for word gives no
      // change instead of a copy beside it.
      if (note->title == section_title && trim_white_space(note->body) == trim_white_space(section_text))
        return NoChange{};
      // Hashes the note as it stands now, user edits included, not the proposed text; together
      // with rev it records what the section was drafted against.
      std::string base_hash = note_text_hash(note->title, note->body);
      switch (note_written_by(note->title, note->body, note->generated_hash)) {
        case WrittenBy::Generated:
          return ReplaceNote{*target_note_id, note->parent_id, note->rev, std::move(base_hash), true, std::nullopt};
        case WrittenBy::Edited:
          return ReplaceNote{*target_note_id, note->parent_id, note->rev, std::move(base_hash), false,
                             finding("replaces_your_edits", finding_text::kReplacesYourEdits)};
        case WrittenBy::User:
          return CreateNote{target_note_id, note->parent_id, true, beside_your_note_finding(note->title)};
      }
    }
  }
  // Also reached when a target was named but is deleted, in another notebook or already replaced;
  // the section's title alone decides here.
  MOR_ASSIGN(bool deleted_before, deleted_generated_note_titled(tx, notebook_id, section_title));
  if (deleted_before) return CreateNote{std::nullopt, std::nullopt, false, finding("you_deleted_this", finding_text::kYouDeletedThis)};
  return CreateNote{};
}

void apply_note_decision(DraftSection& section, NoteDecision decision, std::set<std::string>& replaced) {
  if (auto* replace = std::get_if<ReplaceNote>(&decision)) {
    // Must come before the move below, which would leave an unspecified string to insert.
    replaced.insert(replace->target_note_id);
    section.op = "replace";
    section.target_note_id = std::move(replace->target_note_id);
    section.parent_note_id = std::move(replace->parent_note_id);
    section.base_rev = replace->base_rev;
    section.base_hash = std::move(replace->base_hash);
    section.included = replace->included;
    if (replace->finding) section.findings.push_back(std::move(*replace->finding));
  } else if (auto* create = std::get_if<CreateNote>(&decision)) {
    section.op = "create";
    // This target is not added to `replaced`, so several sections may sit beside the same user
    // note.
    section.target_note_id = std::move(create->target_note_id);
    section.parent_note_id = std::move(create->parent_note_id);
    section.included = create->included;
    if (create->finding) section.findings.push_back(std::move(*create->finding));
  }
}

}  // namespace mor
