/*
 * Turns the notes an AI application proposes into one stored draft. create_mcp_proposal gathers
 * the contexts of all citations, inserts the generation, then goes through the notes once in the
 * given order: it weighs each against the notebook, checks its figures and inserts a section
 * unless nothing would change. Which notes were written and which stored notes are already
 * replaced carries over from one note to the next, so the order matters. The remarks on the whole
 * draft come last because they depend on the number of sections.
 */
#include "core/services/proposals/mcp_proposal.h"

#include <map>
#include <set>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/services/proposals/draft_section.h"
#include "core/services/proposals/figures.h"
#include "core/services/proposals/note_decision.h"
#include "core/services/proposals/notebook_tree.h"
#include "core/records/note_hash.h"
#include "core/services/proposals/proposal_generation.h"

namespace mor {

namespace {

constexpr std::string_view kDefaultProposalTitle = "Proposed notes";

// The contexts of everything cited, in order of first appearance, left-out notes included.
std::vector<std::string> proposal_contexts(const std::vector<ProposedNote>& notes) {
  std::vector<std::string> contexts;
  // The set only answers whether a context was met before; the vector keeps the order, which the
  // set would lose by sorting.
  std::set<std::string> seen;
  for (const ProposedNote& note : notes)
    for (const ResolvedSource& source : note.sources)
      for (const std::string& context : source.contexts)
        if (seen.insert(context).second) contexts.push_back(context);
  return contexts;
}

// False covers an unknown id, a deleted note and a note of another notebook alike, so the caller
// treats all three the same way.
Result<bool> live_note_in(WriteTx& tx, std::string_view note_id, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT EXISTS (SELECT 1 FROM exploration_notes WHERE id = ?1 "
                                       "AND exploration_id = ?2 AND deleted_at IS NULL)"));
  stmt.bind(1, note_id).bind(2, notebook_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return false;
  return stmt.flag(0);
}

// What the cited thoughts and notes say, for the figures check; a source without a row adds nothing.
Result<std::string> sources_text(WriteTx& tx, const std::vector<ResolvedSource>& sources) {
  std::string text;
  for (const ResolvedSource& source : sources) {
    MOR_ASSIGN(auto stmt, tx.conn.cached(source.source_type == "entry"
                                             ? "SELECT body || char(10) || rationale FROM entries WHERE id = ?1"
                                             : "SELECT title || char(10) || body FROM exploration_notes WHERE id = ?1"));
    stmt.bind(1, source.id);
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) continue;
    MOR_ASSIGN(std::string said, stmt.text(0));
    text += said;
    // The line break keeps neighbouring sources apart: without it, one ending in 12 and the next
    // starting with 34 would seem to contain 1234.
    text += '\n';
  }
  return text;
}

// The section of the nearest ancestor that was written; none puts the note at the top level.
std::optional<size_t> written_parent(const std::vector<ProposedNote>& notes, size_t at,
                                     const std::map<std::string, size_t>& index_of_id,
                                     const std::vector<bool>& written) {
  // Climbs from parent id to parent id past notes that were not written. With A, B under A and C
  // under B, where B changes nothing, C ends up under A.
  const std::optional<std::string>* parent = &notes[at].parent;
  while (*parent) {
    auto found = index_of_id.find(**parent);
    // Each step must lead to an earlier note, so the index strictly falls and the climb ends even
    // if a note names itself or a later one as its parent.
    if (found == index_of_id.end() || found->second >= at) return std::nullopt;
    at = found->second;
    if (written[at]) return at;
    parent = &notes[at].parent;
  }
  return std::nullopt;
}

}  // namespace

// An error returns midway, when rows of this draft may already be inserted; nothing here removes
// them, so undoing them is left to the caller's transaction.
Result<CreatedProposal> create_mcp_proposal(WriteTx& tx, std::string_view client_id, std::string_view client_name,
                                            const std::optional<std::string>& notebook_id,
                                            const std::optional<std::string>& title,
                                            const std::vector<ProposedNote>& notes,
                                            const std::optional<std::string>& request_id,
                                            std::string_view content_hash) {
  std::vector<std::string> contexts = proposal_contexts(notes);
  // Checked before the first insert, so a refused proposal writes nothing.
  if (contexts.empty()) return fail(CoreError::invalid(std::string(kProposalMustCite)));

  CreatedProposal created{new_uuid_v7(), 0};
  MOR_TRY(insert_proposal_generation(tx, created.id, contexts, client_id, client_name, notebook_id, request_id, content_hash));

  std::vector<std::string> section_ids;
  std::map<std::string, size_t> index_of_id;
  for (size_t i = 0; i < notes.size(); ++i) {
    // Every note gets its section id up front, keeping section_ids aligned with notes by index;
    // the id of a note that is later skipped is simply not used.
    section_ids.push_back(new_uuid_v7());
    // emplace keeps the first entry, so if two notes share an id, children attach to the earlier
    // one.
    if (notes[i].id) index_of_id.emplace(*notes[i].id, i);
  }

  std::vector<bool> written(notes.size(), false);
  std::set<std::string> replaced;
  std::map<std::optional<std::string>, int64_t> written_under;  // sections so far per parent section
  for (size_t i = 0; i < notes.size(); ++i) {
    const ProposedNote& note = notes[i];
    DraftSection section;
    section.id = section_ids[i];
    section.generation_id = created.id;
    section.exploration_id = notebook_id;
    section.op = "create";
    if (auto parent = written_parent(notes, i, index_of_id, written)) section.parent_proposal_id = section_ids[*parent];
    section.title = std::string(trim_white_space(note.title));
    // The number is the note's place in the request, counted from 1 with skipped notes included:
    // an untitled third note becomes "Section 3".
    if (section.title.empty()) section.title = "Section " + std::to_string(i + 1);
    section.body = std::string(trim_white_space(note.text));
    if (note.unresolved > 0) section.findings.push_back(unreadable_sources_finding(note.unresolved));

    if (notebook_id) {
      std::optional<std::string> target = note.replaces;
      if (target) {
        MOR_ASSIGN(bool in_notebook, live_note_in(tx, *target, *notebook_id));
        if (!in_notebook) {
          section.findings.push_back(finding("unknown_note", finding_text::kUnknownNoteInNotebook));
          // Without its target the note goes on as a new one. decide_against_note would ignore
          // such a target too, but without telling the user why.
          target.reset();
        }
      }
      MOR_ASSIGN(NoteDecision decision,
                 decide_against_note(tx, *notebook_id, section.title, section.body, target, replaced));
      // Leaving here keeps written[i] false, so children of this note climb past it, and the
      // findings gathered so far go with the dropped section.
      if (std::holds_alternative<NoChange>(decision)) continue;
      apply_note_decision(section, std::move(decision), replaced);
    }

    for (const ResolvedSource& source : note.sources)
      section.sources.push_back(ProposalSource{"", source.source_type, source.id, source.rev, source.contexts});
    if (section.sources.empty()) {
      // A note whose cited ids were all unreadable gets this remark as well as the count of
      // removed ids.
      section.findings.push_back(finding("untraced", finding_text::kUntraced));
    } else {
      MOR_ASSIGN(std::string cited, sources_text(tx, note.sources));
      if (auto figures = unsupported_figures_finding(section.body, cited)) section.findings.push_back(std::move(*figures));
    }

    // Counts only written sections, separately under each parent, so skipped notes leave no gaps:
    // with top-level A, B and C where B changes nothing, A gets 0 and C gets 1. An empty parent is
    // the key for the top level.
    section.position = written_under[section.parent_proposal_id]++;
    MOR_TRY(insert_draft_section(tx, section));
    written[i] = true;
    ++created.sections;
  }

  std::vector<Finding> findings;
  // Only an update can end without sections, since a note is skipped only by a decision against an
  // existing notebook.
  if (notebook_id && created.sections == 0)
    findings.push_back(finding("no_changes", finding_text::kProposalChangesNothing));

  std::string proposal_title;
  // An update takes the notebook's stored title and ignores the one that was sent.
  if (notebook_id) {
    MOR_ASSIGN(proposal_title, stored_notebook_title(tx.conn, *notebook_id));
  } else {
    proposal_title = title ? std::string(trim_white_space(*title)) : std::string();
    if (proposal_title.empty()) proposal_title = std::string(kDefaultProposalTitle);
  }

  MOR_ASSIGN(auto finish, tx.conn.cached("UPDATE exploration_generations SET title = ?2, findings = ?3, rev = rev + 1 "
                                         "WHERE id = ?1"));
  finish.bind(1, created.id).bind(2, normalize_notebook_title(proposal_title)).bind(3, findings_json(findings));
  MOR_TRY(finish.run());
  MOR_TRY(record_change(tx, "generation", created.id, "put", 2));
  return created;
}

}  // namespace mor
