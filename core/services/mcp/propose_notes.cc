/*
 * Turns the JSON arguments of one tool call into a single stored proposal, or into a reply that
 * points at one already made. propose_notes runs the cheap and decisive checks first (permission,
 * request id, argument shape, note tree), then looks for identical waiting content and the waiting
 * limit, and only then resolves the notebook and the sources. The lookups and create_mcp_proposal
 * share the caller's WriteTx, so the duplicate checks and the insert belong to one transaction.
 * Helpers report refusals as failed Results, which the MOR_ macros pass straight up.
 */
#include "core/services/mcp/propose_notes.h"

#include <fmt/format.h>

#include <map>
#include <vector>

#include "core/base/text.h"
#include "core/services/mcp/proposal_status.h"
#include "core/services/proposals/mcp_proposal.h"
#include "core/services/proposals/proposal_content_hash.h"

namespace mor {

namespace {

// These limits are passed to bounded_text_arg, which counts characters rather than bytes: 20,000
// two-byte letters fit although they take 40,000 bytes.
constexpr size_t kMaxRequestIdChars = 120;
constexpr size_t kMaxNotebookIdChars = 200;
constexpr size_t kMaxTitleChars = 200;
constexpr size_t kMaxNoteIdChars = 80;
constexpr size_t kMaxNoteTextChars = 20'000;
constexpr size_t kMaxReplacesChars = 200;

constexpr std::string_view kNewProposalNote =
    "Nothing is written until the user approves this in Moraine (they may edit or leave out any part). "
    "Ask proposal_status later.";
constexpr std::string_view kExistingProposalNote = "No new proposal was made. Ask proposal_status about this one.";

// Blank text becomes none, so a request id of spaces counts as not sent and a blank note id cannot
// be named as a parent.
std::optional<std::string> trimmed_or_none(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  std::string_view trimmed = trim_white_space(*text);
  if (trimmed.empty()) return std::nullopt;
  return std::string(trimmed);
}

// Status and archived_at are deliberately absent from the condition: a request id stays answered
// after its proposal was discarded or set aside. The connection id keeps each client's request ids
// apart.
Result<std::optional<std::string>> answered_request(WriteTx& tx, std::string_view client_id,
                                                     std::string_view request_id) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT id FROM exploration_generations WHERE provider = ?1 "
                                       "AND connection_id = ?2 AND request_id = ?3"));
  stmt.bind(1, "mcp").bind(2, client_id).bind(3, request_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  MOR_ASSIGN(std::string id, stmt.text(0));
  return std::optional<std::string>(std::move(id));
}

// Unlike answered_request, this matches only proposals still in review and not archived, so the
// same content may be proposed again once the user has dealt with the first. The id breaks ties
// between equal creation times.
Result<std::optional<std::string>> identical_waiting(WriteTx& tx, std::string_view client_id,
                                                      std::string_view content_hash) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT id FROM exploration_generations WHERE provider = ?1 "
                                       "AND connection_id = ?2 AND content_hash = ?3 AND status = 'review' "
                                       "AND archived_at IS NULL ORDER BY created_at DESC, id DESC LIMIT 1"));
  stmt.bind(1, "mcp").bind(2, client_id).bind(3, content_hash);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  MOR_ASSIGN(std::string id, stmt.text(0));
  return std::optional<std::string>(std::move(id));
}

// Uses the same meaning of waiting as identical_waiting; archiving a proposal therefore frees a
// place under the limit.
Result<int64_t> waiting_count(WriteTx& tx, std::string_view client_id) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT COUNT(*) FROM exploration_generations WHERE provider = ?1 "
                                       "AND connection_id = ?2 AND status = 'review' AND archived_at IS NULL"));
  stmt.bind(1, "mcp").bind(2, client_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return int64_t{0};
  return stmt.integer(0);
}

// `n` counts from 1, so index 0 is reported as "note 1".
CoreError note_error(size_t n, std::string_view what) { return CoreError::invalid(fmt::format("note {}: {}", n, what)); }

// The first pass: every parent names an earlier note, nesting stays within
// bounds and no id is used twice, before anything is looked up.
Status check_note_tree(const Json& notes) {
  // Maps each trimmed id to its depth, with top-level notes at 0. In a chain of eight notes the
  // last would get depth 7, which is over the limit of 6, so it is refused as note 8.
  std::map<std::string, size_t> depth_of_id;
  for (size_t i = 0; i < notes.size(); ++i) {
    size_t n = i + 1;
    // The parent is looked up before this note's own id is stored, which refuses a note naming
    // itself and rules out cycles. It is compared untrimmed against trimmed ids, so " a" does not
    // find "a".
    MOR_ASSIGN(auto parent, bounded_text_arg(notes[i], "parent", kMaxNoteIdChars));
    size_t depth = 0;
    if (parent) {
      auto found = depth_of_id.find(*parent);
      if (found == depth_of_id.end()) return fail(note_error(n, "`parent` must be the `id` of a note listed before it"));
      depth = found->second + 1;
      if (depth > kMaxNoteDepth) return fail(note_error(n, fmt::format("notes nest at most {} levels deep", kMaxNoteDepth)));
    }
    MOR_ASSIGN(auto id, bounded_text_arg(notes[i], "id", kMaxNoteIdChars));
    if (auto trimmed = trimmed_or_none(id)) {
      if (!depth_of_id.emplace(*trimmed, depth).second)
        return fail(note_error(n, fmt::format("the `id` \"{}\" is used twice", *trimmed)));
    }
  }
  return {};
}

// Proposing needs the whole notebook to be readable, not just part of it. No access at all gives
// not_found, partial access gives invalid.
Status check_notebook(WriteTx& tx, const ToolCaller& caller, NotebookMemo& memo, std::string_view notebook_id) {
  MOR_ASSIGN(auto readability, notebook_access(tx.conn, caller, memo, notebook_id));
  if (!readability) return fail(CoreError::not_found("no notebook with this id is shared with this client"));
  if (!readability->readable_entirely())
    return fail(CoreError::invalid("changes can be proposed only to a notebook this client can read entirely"));
  return {};
}

// Expects check_note_tree to have passed already, because `parent` is copied here without another
// check.
Result<ProposedNote> read_note(WriteTx& tx, const ToolCaller& caller, NotebookMemo& memo, const Json& note, size_t n,
                               bool has_notebook) {
  ProposedNote proposed;
  MOR_ASSIGN(auto text, bounded_text_arg(note, "text", kMaxNoteTextChars));
  // Trimming serves only the blank test; the text is handed on with its surrounding white space.
  if (!text || trim_white_space(*text).empty()) return fail(note_error(n, "`text` is required"));
  proposed.text = std::move(*text);
  MOR_ASSIGN(auto title, bounded_text_arg(note, "title", kMaxTitleChars));
  proposed.title = title.value_or("");
  MOR_ASSIGN(proposed.replaces, bounded_text_arg(note, "replaces", kMaxReplacesChars));
  if (proposed.replaces && !has_notebook) return fail(note_error(n, "`replaces` needs `notebook_id`"));

  const Json* sources = nullptr;
  if (note.is_object())
    if (auto it = note.find("sources"); it != note.end() && !it->is_null()) sources = &*it;
  if (sources) {
    if (!sources->is_array() || sources->size() > kMaxNoteSources)
      return fail(note_error(n, fmt::format("`sources` is a list of at most {} ids", kMaxNoteSources)));
    // Every element's type is checked before the first lookup, since get_ref below needs a string.
    for (const Json& source : *sources)
      if (!source.is_string()) return fail(CoreError::invalid("a source is an id (text)"));
    for (const Json& source : *sources) {
      const auto& id = source.get_ref<const std::string&>();
      MOR_ASSIGN(auto resolved, resolve_source(tx, caller, memo, id));
      // An id that resolves to nothing does not refuse the note. It is counted per mention, so the
      // same unknown id listed twice adds 2.
      if (!resolved) {
        ++proposed.unresolved;
        continue;
      }
      // Repeats are found by the resolved id and the first mention keeps its place. The scan is
      // linear, over at most kMaxNoteSources entries.
      bool repeated = false;
      for (const ResolvedSource& known : proposed.sources) repeated = repeated || known.id == resolved->id;
      if (!repeated) proposed.sources.push_back(std::move(*resolved));
    }
  }

  MOR_ASSIGN(auto id, bounded_text_arg(note, "id", kMaxNoteIdChars));
  // Trimmed exactly as in check_note_tree, so that a parent accepted there still equals this id.
  proposed.id = trimmed_or_none(id);
  MOR_ASSIGN(proposed.parent, bounded_text_arg(note, "parent", kMaxNoteIdChars));
  return proposed;
}

}  // namespace

Result<std::optional<std::string>> bounded_text_arg(const Json& args, std::string_view key, size_t max_chars) {
  if (!args.is_object()) return std::optional<std::string>{};
  auto it = args.find(key);
  if (it == args.end() || it->is_null()) return std::optional<std::string>{};
  if (!it->is_string()) return fail(CoreError::invalid(fmt::format("`{}` must be text", key)));
  const auto& text = it->get_ref<const std::string&>();
  // The limit is inclusive: exactly `max_chars` characters pass.
  if (count_scalars(text) > max_chars)
    return fail(CoreError::invalid(fmt::format("`{}` is longer than {} characters", key, max_chars)));
  return std::optional<std::string>(text);
}

Result<ToolOutcome> existing_proposal_reply(WriteTx& tx, std::string_view proposal_id, std::string_view reason) {
  // The section count comes from a subquery, so a proposal without sections still gives a row,
  // with 0.
  MOR_ASSIGN(auto stmt, tx.conn.cached("SELECT status, archived_at IS NOT NULL, (SELECT COUNT(*) FROM "
                                       "exploration_note_proposals p WHERE p.generation_id = g.id) "
                                       "FROM exploration_generations g WHERE id = ?1"));
  stmt.bind(1, proposal_id);
  MOR_ASSIGN(bool row, stmt.step());
  // Callers pass an id they have just read in this transaction, so a missing row is reported as a
  // database error, not as a client mistake.
  if (!row) return fail(CoreError::db(SQLITE_DONE, "no proposal " + std::string(proposal_id)));
  MOR_ASSIGN(std::string status, stmt.text(0));
  MOR_ASSIGN(bool archived, stmt.flag(1));
  MOR_ASSIGN(int64_t sections, stmt.integer(2));
  Json reply = Json::object();
  reply["duplicate"] = true;
  reply["note"] = kExistingProposalNote;
  reply["proposal_id"] = proposal_id;
  reply["reason"] = reason;
  reply["sections"] = sections;
  reply["status"] = generation_status_words(status, archived);
  return ToolOutcome{std::move(reply), {std::string(proposal_id)}};
}

Result<ToolOutcome> propose_notes(WriteTx& tx, const ToolCaller& caller, const Json& args) {
  // Comes before everything else, so a client without permission gets this refusal even for a
  // request id that was already answered.
  if (!caller.may_propose)
    return fail(CoreError::ai_not_allowed(
        "the user has not allowed this client to propose notes (Settings \u2192 AI clients in Moraine)"));

  // Answered before the other arguments are looked at: a retry gets its proposal back even if its
  // `notes` is now malformed.
  MOR_ASSIGN(auto sent_request_id, bounded_text_arg(args, "request_id", kMaxRequestIdChars));
  std::optional<std::string> request_id = trimmed_or_none(sent_request_id);
  if (request_id) {
    MOR_ASSIGN(auto answered, answered_request(tx, caller.client_id, *request_id));
    if (answered) return existing_proposal_reply(tx, *answered, "this request id was already answered");
  }

  MOR_ASSIGN(auto notebook_id, bounded_text_arg(args, "notebook_id", kMaxNotebookIdChars));
  MOR_ASSIGN(auto title, bounded_text_arg(args, "title", kMaxTitleChars));

  // Arguments that are not an object end up at end() and are refused like missing notes.
  auto notes_it = args.is_object() ? args.find("notes") : args.end();
  if (notes_it == args.end() || !notes_it->is_array() || notes_it->empty())
    return fail(CoreError::invalid("`notes` must be a list of at least one note"));
  const Json& notes = *notes_it;
  if (notes.size() > kMaxProposedNotes)
    return fail(CoreError::invalid(fmt::format("at most {} notes per proposal", kMaxProposedNotes)));
  MOR_TRY(check_note_tree(notes));

  std::string content_hash = proposal_content_hash(args);
  MOR_ASSIGN(auto identical, identical_waiting(tx, caller.client_id, content_hash));
  if (identical)
    return existing_proposal_reply(tx, *identical, "an identical proposal is already waiting for the user's review");

  // Comes after the identical check, so a client at the limit that resends a waiting proposal is
  // pointed to it instead of being refused.
  MOR_ASSIGN(int64_t waiting, waiting_count(tx, caller.client_id));
  if (waiting >= static_cast<int64_t>(kMaxWaitingProposals))
    return fail(CoreError::invalid(fmt::format(
        "{} of this client's proposals are waiting for the user's review: wait until they have decided on them",
        waiting)));

  // One memo serves the notebook check and all source lookups of this call.
  NotebookMemo memo;
  if (notebook_id) MOR_TRY(check_notebook(tx, caller, memo, *notebook_id));

  // Every note is read before anything is created, so a refusal at the last note leaves no
  // half-made proposal.
  std::vector<ProposedNote> proposed;
  proposed.reserve(notes.size());
  for (size_t i = 0; i < notes.size(); ++i) {
    MOR_ASSIGN(ProposedNote note, read_note(tx, caller, memo, notes[i], i + 1, notebook_id.has_value()));
    proposed.push_back(std::move(note));
  }

  // `created.sections` can be smaller than the number of notes sent, because a note that would
  // change nothing in the notebook gets no section.
  MOR_ASSIGN(CreatedProposal created, create_mcp_proposal(tx, caller.client_id, caller.name, notebook_id, title,
                                                          proposed, request_id, content_hash));
  Json reply = Json::object();
  reply["duplicate"] = false;
  reply["note"] = kNewProposalNote;
  reply["proposal_id"] = created.id;
  reply["sections"] = created.sections;
  reply["status"] = generation_status_words("review", false);
  std::vector<std::string> subjects{created.id};
  if (notebook_id) subjects.push_back(*notebook_id);
  return ToolOutcome{std::move(reply), std::move(subjects)};
}

}  // namespace mor
