/*
 * Turns a completed write request into draft sections and moves the generation to review. The
 * reply is collected by tag, split, and passed section by section to write_section, which shares
 * one Draft with the later steps: the tags cited, the notes already replaced and the number of
 * rows written. The findings about the whole draft need those totals, so they are built after the
 * last section. Everything is written through the caller's transaction, and the first error ends
 * the work.
 */
#include "core/services/proposals/validate_reply.h"

#include <algorithm>
#include <set>
#include <unordered_map>
#include <variant>

#include "core/base/ids.h"
#include "core/base/text.h"
#include "core/records/context.h"
#include "core/records/note_hash.h"
#include "core/services/conversion/chunks.h"
#include "core/services/proposals/chunk_coverage.h"
#include "core/services/proposals/citation_tags.h"
#include "core/services/proposals/conversion_checks.h"
#include "core/services/proposals/draft_section.h"
#include "core/services/proposals/note_decision.h"
#include "core/services/proposals/notebook_tree.h"
#include "core/services/proposals/reply_sections.h"

namespace mor {

namespace {

using ItemsByTag = std::unordered_map<std::string_view, const ScopeItem*>;

// Holds references to the transaction and the generation, so it must not outlive the
// validate_reply call that builds it.
struct Draft {
  WriteTx& tx;
  const Generation& generation;
  // The keys are views of the tags inside the generation's scope items and the values point at
  // those items, so the scope must stay unchanged while this is in use.
  ItemsByTag items;
  std::optional<std::string> notebook;  // the notebook being updated
  std::set<std::string> cited;          // every tag any section cites
  std::set<std::string> replaced;
  // Also the position of the next row.
  int64_t written = 0;
};

const ScopeItem* item_tagged(const Draft& draft, const std::string& tag) {
  auto found = draft.items.find(tag);
  return found == draft.items.end() ? nullptr : found->second;
}

// Here n is the section's place in the reply, counting sections that end up unwritten, so it can
// differ from the row's position plus one.
std::string numbered_title(std::string_view title, size_t n) {
  std::string_view trimmed = trim_white_space(title);
  return trimmed.empty() ? "Section " + std::to_string(n) : std::string(trimmed);
}

// The section's row, or nothing when it would change nothing in its note.
Status write_section(Draft& draft, const ReplySection& reply_section, size_t n) {
  StrippedText text = strip_citations(reply_section.text);
  StrippedText title = strip_citations(reply_section.title);
  std::vector<std::string> tags = std::move(text.tags);
  // Tags found only in the heading follow those of the text, and one cited in both is not added
  // again.
  for (std::string& tag : title.tags)
    if (std::find(tags.begin(), tags.end(), tag) == tags.end()) tags.push_back(std::move(tag));

  DraftSection section;
  section.id = new_uuid_v7();
  section.generation_id = draft.generation.id;
  section.exploration_id = draft.notebook;
  section.op = "create";
  section.title = numbered_title(title.text, n);
  section.body = std::string(trim_white_space(text.text));

  std::vector<const ScopeItem*> sources;
  for (const std::string& tag : tags) {
    draft.cited.insert(tag);
    if (const ScopeItem* item = item_tagged(draft, tag)) {
      sources.push_back(item);
      section.sources.push_back(ProposalSource{item->tag, item->source_type, item->id, item->rev, item->contexts});
    }
  }

  std::optional<std::string> target;
  if (reply_section.note_tag) {
    const ScopeItem* note = item_tagged(draft, *reply_section.note_tag);
    // Three things must hold: a notebook is being updated, the tag is in the scope, and its item
    // is marked as a target. Otherwise the section goes on without a target and carries a finding.
    if (draft.notebook && note && note->target) target = note->id;
    else section.findings.push_back(finding("unknown_note", finding_text::kUnknownNoteInUpdatedNotebook));
  }

  if (draft.notebook) {
    MOR_ASSIGN(NoteDecision decision,
               decide_against_note(draft.tx, *draft.notebook, section.title, section.body, target, draft.replaced));
    // Leaving before the insert uses up no position and drops the section's findings with it. The
    // note isn't marked as replaced either, so a later section can still replace it.
    if (std::holds_alternative<NoChange>(decision)) return {};
    apply_note_decision(section, std::move(decision), draft.replaced);
  }

  if (sources.empty()) {
    // The figures are compared with the cited sources, so without a source there is nothing to
    // compare and only this finding is given.
    section.findings.push_back(finding("untraced", finding_text::kUntraced));
  } else if (auto figures = cited_figures_finding(draft.tx.conn, sources, text.text)) {
    section.findings.push_back(std::move(*figures));
  }

  section.position = draft.written;
  MOR_TRY(insert_draft_section(draft.tx, section));
  ++draft.written;
  return {};
}

Result<std::string> draft_title(Draft& draft, std::string_view reply_title) {
  // An update keeps the notebook's stored title whatever the reply says. A new notebook takes the
  // reply's title, then the context's, and an empty one if the context can't be loaded.
  if (draft.notebook) return stored_notebook_title(draft.tx.conn, *draft.notebook);
  std::string title(trim_white_space(strip_citations(reply_title).text));
  if (!title.empty()) return title;
  auto context = load_context(draft.tx.conn, draft.generation.context_id);
  return context ? context->title : std::string();
}

}  // namespace

Result<ReplyValidation> validate_reply(WriteTx& tx, const Generation& generation, std::string_view write_request_id) {
  const Scope& scope = generation.scope;
  MOR_ASSIGN(auto requests, load_synthesis_chunks(tx.conn, generation.id));
  ChunkCoverage coverage = collect_chunk_coverage(scope, requests);
  auto reply = coverage.texts.find(std::string(write_request_id));
  // A write request with no collected text is read as an empty reply.
  SplitReply split = split_reply(reply == coverage.texts.end() ? std::string_view() : std::string_view(reply->second),
                                 scope.target.has_value());
  // This comes before the first write, so the generation is left as it was.
  if (split.sections.empty() && !scope.target) return ReplyValidation::NoNotebookText;

  Draft draft{tx, generation, {}, scope.target, {}, {}, 0};
  draft.items.reserve(scope.items.size());
  // If a tag occurred twice, emplace would keep the first item.
  for (const ScopeItem& item : scope.items) draft.items.emplace(item.tag, &item);
  for (size_t i = 0; i < split.sections.size(); ++i) MOR_TRY(write_section(draft, split.sections[i], i + 1));

  std::vector<Finding> findings;
  if (coverage.dropped > 0) findings.push_back(dropped_citations_finding(coverage.dropped));
  // Zero covers both a reply without sections and one whose sections would change nothing.
  if (draft.notebook && draft.written == 0) findings.push_back(finding("no_changes", finding_text::kModelProposedNoChange));
  if (!draft.notebook) {
    MOR_ASSIGN(auto uncited, not_reflected(tx.conn, scope, draft.cited));
    if (uncited) findings.push_back(std::move(*uncited));
  }
  MOR_ASSIGN(std::string title, draft_title(draft, split.title));

  // The statement raises the stored rev while record_change gets generation.rev + 1, so the
  // generation must be current in this transaction: from rev 1, both give 2.
  MOR_ASSIGN(auto finish, tx.conn.cached("UPDATE exploration_generations SET status = 'review', title = ?2, "
                                         "findings = ?3, updated_at = ?4, rev = rev + 1 WHERE id = ?1"));
  finish.bind(1, generation.id).bind(2, normalize_notebook_title(title)).bind(3, findings_json(findings)).bind(4, tx.now);
  MOR_TRY(finish.run());
  MOR_TRY(record_change(tx, "generation", generation.id, "put", generation.rev + 1));
  return ReplyValidation::Drafted;
}

}  // namespace mor
