/*
 * Builds one GenerationView from a generation record and the rows that belong to it, all read
 * through a single connection. get_conversion opens a read transaction and goes through
 * reload_generation to load_generation, while a caller with a connection of its own can enter at
 * either of those two. Sections are read flat in stored order and then rearranged by the outline.
 * Synthesis chunks are folded into progress, models and token sums, and recorded answers are laid
 * over the standings kept in the scope. Gone notes and missing titles become empty values, but a
 * section that cannot be read ends the load with its error.
 */
#include "core/services/conversion/generation_view.h"

#include <algorithm>
#include <set>
#include <utility>

#include "core/services/conversion/checks.h"
#include "core/services/proposals/proposal_tree.h"
#include "core/services/proposals/section_reading.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

// read_section takes these columns by number, 0 to 14, so a change to the list has to be made
// there too. The id breaks ties between equal positions, which keeps the order stable for sections
// the outline leaves out.
constexpr std::string_view kSectionsSql =
    "SELECT id, position, title, body, edited_title, edited_body, included, sources, findings, op, target_note_id, "
    "base_rev, status, base_hash, accepted_diff_hash FROM exploration_note_proposals WHERE generation_id = ?1 "
    "ORDER BY position, id";

struct TargetNote {
  std::string title;
  std::string body;
  int64_t rev = 0;
};

// A deleted note and an unknown id both give an empty optional, not an error, so the caller can
// still show the section without its note.
Result<std::optional<TargetNote>> live_target_note(sql::Connection& conn, std::string_view note_id) {
  MOR_ASSIGN(auto s, conn.cached("SELECT title, body, rev FROM exploration_notes WHERE id = ?1 AND deleted_at IS NULL"));
  s.bind(1, note_id);
  MOR_ASSIGN(bool row, s.step());
  if (!row) return std::optional<TargetNote>{};
  TargetNote note;
  MOR_ASSIGN(note.title, s.text(0));
  MOR_ASSIGN(note.body, s.text(1));
  MOR_ASSIGN(note.rev, s.integer(2));
  return std::optional<TargetNote>(std::move(note));
}

Result<std::vector<SourceView>> cited_sources(sql::Connection& conn, std::string_view sources_text) {
  MOR_ASSIGN(auto sources, read_proposal_sources(sources_text));
  std::vector<SourceView> out;
  out.reserve(sources.size());
  for (const ProposalSource& source : sources) {
    // Only the first context of a source is passed on; a source that names none is looked up
    // without one.
    const std::optional<std::string> context =
        source.contexts.empty() ? std::nullopt : std::optional<std::string>(source.contexts.front());
    MOR_ASSIGN(SourceView view, source_states(conn, source.source_type, source.id, source.rev, context));
    out.push_back(std::move(view));
  }
  return out;
}

// One section row as the review shows it, before it is put into the outline.
Result<SectionView> read_section(sql::Connection& conn, const sql::Statement& row, bool in_review) {
  SectionView section;
  MOR_ASSIGN(section.id, row.text(0));
  MOR_ASSIGN(section.position, row.integer(1));
  MOR_ASSIGN(section.title, row.text(2));
  MOR_ASSIGN(section.body, row.text(3));
  MOR_ASSIGN(section.edited_title, row.optional_text(4));
  MOR_ASSIGN(section.edited_body, row.optional_text(5));
  MOR_ASSIGN(section.included, row.flag(6));
  MOR_ASSIGN(std::string sources, row.text(7));
  MOR_ASSIGN(std::string findings, row.text(8));
  MOR_ASSIGN(section.op, row.text(9));
  MOR_ASSIGN(section.target_note_id, row.optional_text(10));
  MOR_ASSIGN(auto base_rev, row.optional_integer(11));
  MOR_ASSIGN(std::string status, row.text(12));
  MOR_ASSIGN(auto base_hash, row.optional_text(13));
  MOR_ASSIGN(auto stored_acceptance, row.optional_text(14));

  section.replaces_your_edits = has_replaces_your_edits(findings);
  // An acceptance is bound to the exact text it was given for: the hash is worked out again from
  // the base and the title and body now in force, where an edit takes the place of the proposed
  // text. Editing an accepted "Larch, treated." to "Larch, treated twice." therefore withdraws the
  // acceptance without a write to the stored hash. Without a base hash or a stored acceptance the
  // result is false.
  section.diff_accepted =
      section.replaces_your_edits && base_hash && stored_acceptance &&
      *stored_acceptance == accepted_diff_hash(*base_hash, section.edited_title.value_or(section.title),
                                               section.edited_body.value_or(section.body));
  MOR_ASSIGN(section.sources, cited_sources(conn, sources));

  std::optional<TargetNote> target;
  if (section.target_note_id) {
    MOR_ASSIGN(target, live_target_note(conn, *section.target_note_id));
  }
  // The title is given for any operation with a live target, the current body only for a
  // replacement.
  if (target) {
    section.target_title = target->title;
    if (section.op == "replace") section.current_body = target->body;
  }
  // A stored "stale" holds whatever the state of the generation. Otherwise staleness is worked out
  // only for replacements in review: a missing note, a missing base revision or a differing one
  // makes the section stale, such as base 3 against a note now at 4. Outside review a later change
  // to the note is not looked at.
  if (status == "stale")
    section.stale = true;
  else if (section.op == "replace" && in_review)
    section.stale = !(target && base_rev && target->rev == *base_rev);
  // An error here ends the whole load, unlike damaged findings of the generation itself, which
  // load_generation turns into an empty list.
  MOR_ASSIGN(section.findings, read_findings(findings));
  return section;
}

// The sections in the order of the outline, each under its arranged parent;
// any the outline does not name follow as they were read.
Result<std::vector<SectionView>> arrange_sections(sql::Connection& conn, std::string_view generation_id,
                                                  std::vector<SectionView> read) {
  MOR_ASSIGN(auto nodes, load_proposal_nodes(conn, generation_id));
  std::set<std::string> section_ids;  // copies: the sections are moved out of `read` below
  for (const SectionView& s : read) section_ids.insert(s.id);
  std::vector<bool> taken(read.size(), false);
  std::vector<SectionView> out;
  out.reserve(read.size());
  // Each entry points into `nodes` by index, and the section is then found by id; a node without a
  // section among those read is passed over.
  for (const OutlineEntry& entry : proposal_outline(nodes)) {
    const ProposalNode& node = nodes[entry.index];
    auto found = std::ranges::find_if(read, [&](const SectionView& s) { return s.id == node.id; });
    if (found == read.end()) continue;
    const auto at = static_cast<size_t>(found - read.begin());
    // A section moved out earlier leaves an id of unspecified content behind, so a match alone
    // proves nothing; the flag keeps an emptied section from being put out again.
    if (taken[at]) continue;
    taken[at] = true;
    const std::optional<std::string> parent = effective_placement(node).parent;
    // Parent and depth come from different places and can disagree: in a cycle the first section
    // has depth 0 and still names its parent. A parent outside this draft is dropped, while the
    // depth stays as the outline gave it.
    found->parent_id = parent && section_ids.contains(*parent) ? parent : std::nullopt;
    found->depth = entry.depth;
    found->placed = node.placed;
    out.push_back(std::move(*found));
  }
  // These keep the defaults of SectionView: no parent, depth 0 and not placed.
  for (size_t i = 0; i < read.size(); ++i)
    if (!taken[i]) out.push_back(std::move(read[i]));
  return out;
}

Result<std::vector<SectionView>> load_sections(sql::Connection& conn, const Generation& generation) {
  std::vector<SectionView> read;
  {
    // The inner block ends the statement's lifetime before arrange_sections starts its own reads.
    MOR_ASSIGN(auto s, conn.cached(kSectionsSql));
    s.bind(1, generation.id);
    while (true) {
      MOR_ASSIGN(bool row, s.step());
      if (!row) break;
      MOR_ASSIGN(SectionView section, read_section(conn, s, generation.status == ConversionStatus::Review));
      read.push_back(std::move(section));
    }
  }
  return arrange_sections(conn, generation.id, std::move(read));
}

Result<std::optional<ContextAnswer>> latest_answer(sql::Connection& conn, std::string_view generation_id,
                                                   std::string_view context_id) {
  // The newest answer counts; among answers with the same time, the row with the highest rowid.
  MOR_ASSIGN(auto s, conn.cached("SELECT decision FROM exploration_generation_approvals WHERE generation_id = ?1 "
                                 "AND context_id = ?2 ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  s.bind(1, generation_id).bind(2, context_id);
  MOR_ASSIGN(bool row, s.step());
  if (!row) return std::optional<ContextAnswer>{};
  MOR_ASSIGN(std::string word, s.text(0));
  auto answer = context_answer_from_word(word);
  // An unknown word is an error and not "no answer", since the latter would leave the scope's
  // standing in place unnoticed.
  if (!answer) return fail(sql::conversion_error(0, "invalid input: unknown ContextAnswer: " + word));
  return answer;
}

// Standings not listed here, such as Converted, stay as the scope recorded them even when an
// answer exists.
bool answer_replaces(Standing standing) {
  return standing == Standing::Saved || standing == Standing::NeedsAnswer || standing == Standing::AllowedOnce ||
         standing == Standing::Declined;
}

Result<std::vector<StandingView>> load_standings(sql::Connection& conn, const Generation& generation) {
  std::vector<StandingView> out;
  out.reserve(generation.scope.contexts.size());
  for (const ScopeContext& context : generation.scope.contexts) {
    StandingView view{context.id, "", context.standing};
    MOR_ASSIGN(auto answer, latest_answer(conn, generation.id, context.id));
    // Any answer other than AllowedOnce is shown as Declined.
    if (answer && answer_replaces(context.standing))
      view.standing = *answer == ContextAnswer::AllowedOnce ? Standing::AllowedOnce : Standing::Declined;
    MOR_ASSIGN(auto title, load_context_title(conn, context.id));
    view.title = title.value_or("");
    out.push_back(std::move(view));
  }
  return out;
}

// Null means that no count is known, which differs from zero: 100, null and 7 add up to 107, while
// nothing but nulls stays null.
std::optional<int64_t> add_tokens(std::optional<int64_t> sum, std::optional<int64_t> more) {
  if (!more) return sum;
  return sum.value_or(0) + *more;
}

void fill_progress(GenerationView& view, const Generation& generation, const std::vector<SynthesisChunk>& chunks) {
  // The views point into the strings of `chunks`, which outlives this set. Models are listed in
  // the order they first appear, and empty names are skipped.
  std::set<std::string_view> named;
  int64_t complete_reduces = 0;
  bool reduce_under_way = false;
  for (const SynthesisChunk& chunk : chunks) {
    if (!chunk.model.empty() && named.insert(chunk.model).second) view.models.push_back(chunk.model);
    const bool complete = chunk.status == ChunkStatus::Complete;
    if (complete) ++view.progress.done;
    // Incomplete reduce chunks, failed ones included, count together as one request, however many
    // there are.
    if (chunk.stage == ChunkStage::Reduce) {
      if (complete)
        ++complete_reduces;
      else
        reduce_under_way = true;
    }
    view.input_tokens = add_tokens(view.input_tokens, chunk.input_tokens);
    view.output_tokens = add_tokens(view.output_tokens, chunk.output_tokens);
  }
  // The number of reductions is not known beforehand, so the plan grows as they appear. Three
  // maps, one complete reduce and one failed attempt give 3 + 1 + 1 + 1 = 6, the last 1 being the
  // write request. A conversion that is not hierarchical plans a single request.
  if (generation.scope.hierarchical)
    view.progress.planned =
        static_cast<int64_t>(generation.scope.maps.size()) + complete_reduces + (reduce_under_way ? 1 : 0) + 1;
  else
    view.progress.planned = 1;
  // Keeps done from passing planned: two complete chunks in a conversion that is not hierarchical
  // make it 2 of 2.
  view.progress.planned = std::max(view.progress.planned, view.progress.done);
  // Searched from the end, so the last streaming chunk decides; with none streaming the stage
  // stays null.
  for (auto chunk = chunks.rbegin(); chunk != chunks.rend(); ++chunk)
    if (chunk->status == ChunkStatus::Streaming) {
      view.progress.stage = chunk->stage;
      break;
    }
}

// Mostly a plain copy, but two facts are derived: only failed or stopped generations are
// resumable, and a scope with a target makes the view an update.
void copy_record(GenerationView& view, const Generation& g) {
  view.id = g.id;
  view.context_id = g.context_id;
  view.exploration_id = g.exploration_id;
  view.status = g.status;
  view.title = g.title;
  view.edited_title = g.edited_title;
  view.connection_id = g.connection_id;
  view.provider = g.provider;
  view.endpoint = g.endpoint;
  view.reach = g.reach;
  view.requested_model = g.requested_model;
  view.created_at = g.created_at;
  view.updated_at = g.updated_at;
  view.stop_reason = g.stop_reason;
  view.error = g.error;
  view.hierarchical = g.scope.hierarchical;
  view.left_out = g.scope.left_out;
  view.resumable = g.status == ConversionStatus::Failed || g.status == ConversionStatus::Stopped;
  view.updates = g.scope.target.has_value();
}

bool saved(ConversionStatus status) {
  return status == ConversionStatus::Applied || status == ConversionStatus::PartlyApplied;
}

}  // namespace

Result<GenerationView> load_generation(sql::Connection& conn, const Generation& generation) {
  GenerationView view;
  copy_record(view, generation);
  // The chunks are held until fill_progress, which needs no further reads.
  MOR_ASSIGN(auto chunks, load_synthesis_chunks(conn, generation.id));
  MOR_ASSIGN(view.sections, load_sections(conn, generation));
  MOR_ASSIGN(view.contexts, load_standings(conn, generation));
  fill_progress(view, generation, chunks);
  MOR_ASSIGN(auto origin_title, load_context_title(conn, generation.context_id));
  view.context_title = origin_title.value_or("");
  view.findings = read_findings(generation.findings).value_or(std::vector<Finding>{});
  // For this provider requested_model holds the name of the proposing client, so it is shown as
  // such here as well as in its own field.
  if (generation.provider == "mcp") {
    view.proposed_by = generation.requested_model;
    ProposalView proposal;
    proposal.client = generation.requested_model;
    proposal.unread = !generation.seen_at.has_value();
    proposal.archived = generation.archived_at.has_value();
    MOR_ASSIGN(proposal.contexts, load_proposal_contexts(conn, generation.id));
    // view.exploration_id carries the id in every state; notebook_id waits until the proposal is
    // applied, at least in part.
    if (saved(generation.status)) proposal.notebook_id = generation.exploration_id;
    view.proposal = std::move(proposal);
  }
  return view;
}

Result<GenerationView> reload_generation(sql::Connection& conn, std::string_view id) {
  MOR_ASSIGN(Generation generation, get_generation(conn, id));
  return load_generation(conn, generation);
}

// The record and all its rows are read inside one transaction, so a write in between cannot mix
// two states in the view.
Result<GenerationView> get_conversion(VaultShared& shared, std::string_view id) {
  return with_read_tx(shared, [&](sql::Connection& conn) { return reload_generation(conn, id); });
}

}  // namespace mor
