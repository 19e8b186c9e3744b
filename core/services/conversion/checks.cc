/*
 * Decides whether a conversion may start, go on or be resumed for a destination. context_ai_access
 * reads a context's state and grants; approval_reason adds the answers given for one conversion,
 * and generation_stop_reason combines both with a check that the sources still exist.
 * conversion_preflight gives the outcome as a reason to stop, while check_resume turns missing
 * permissions into questions. The functions only read, and each takes its destination from the
 * caller, so the result holds for that destination alone.
 */
#include "core/services/conversion/checks.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/base/json.h"
#include "core/base/words.h"

namespace mor {

namespace {

// Looked up by the enum's position, so the order must follow ContextAnswer. The words are stored
// in the decision column: renaming one makes older rows unreadable.
constexpr std::string_view kAnswerWords[] = {"allowed_once", "declined"};

// Makes a stored word readable in a message: "local_network" becomes "local network".
std::string reach_text(Reach reach) {
  std::string text(reach_word(reach));
  std::ranges::replace(text, '_', ' ');
  return text;
}

bool lists(const std::vector<std::string>& contexts, std::string_view id) {
  return std::ranges::find(contexts, id) != contexts.end();
}

// The newest answer for this conversion, context and exact destination, or an empty optional when
// there is none. An answer given for another endpoint or reach does not match. Of two answers in
// the same millisecond the later row wins.
Result<std::optional<ContextAnswer>> latest_answer(sql::Connection& conn, std::string_view generation_id,
                                                   std::string_view context_id, const Destination& destination) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT decision FROM exploration_generation_approvals "
                                    "WHERE generation_id = ?1 AND context_id = ?2 AND connection_id = ?3 "
                                    "AND provider = ?4 AND endpoint = ?5 AND reach = ?6 "
                                    "ORDER BY created_at DESC, rowid DESC LIMIT 1"));
  stmt.bind(1, generation_id).bind(2, context_id).bind(3, destination.connection_id).bind(4, destination.provider);
  stmt.bind(5, destination.endpoint).bind(6, reach_word(destination_reach(destination)));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<ContextAnswer>{};
  MOR_ASSIGN(std::string word, stmt.text(0));
  auto answer = context_answer_from_word(word);
  // An unknown word is an error, not a missing answer, so a damaged row does not pass for an
  // unanswered question.
  if (!answer) return fail(sql::conversion_error(0, "invalid input: unknown ContextAnswer: " + word));
  return answer;
}

}  // namespace

std::string_view context_answer_word(ContextAnswer answer) { return enum_word(kAnswerWords, answer); }
std::optional<ContextAnswer> context_answer_from_word(std::string_view word) {
  return enum_from_word<ContextAnswer>(kAnswerWords, word);
}

// The keys keep the order in which they are added; an absent folder or answer is sent as null.
OrderedJson context_questions_json(const std::vector<ContextQuestion>& questions) {
  OrderedJson list = OrderedJson::array();
  for (const ContextQuestion& q : questions) {
    OrderedJson notebooks = OrderedJson::array();
    for (const QuestionNotebook& nb : q.notebooks)
      notebooks.push_back(OrderedJson{{"id", nb.id}, {"title", nb.title}, {"notes", nb.notes}});
    OrderedJson entry = OrderedJson::object();
    entry["context_id"] = q.context_id;
    entry["title"] = q.title;
    entry["folder"] = q.folder ? OrderedJson(*q.folder) : OrderedJson(nullptr);
    entry["notebooks"] = std::move(notebooks);
    entry["items"] = q.items;
    entry["chars"] = q.chars;
    entry["estimated_tokens"] = q.estimated_tokens;
    entry["answer"] = q.answer ? OrderedJson(context_answer_word(*q.answer)) : OrderedJson(nullptr);
    entry["chosen"] = q.chosen;
    list.push_back(std::move(entry));
  }
  return list;
}

std::string json_context_questions(const std::vector<ContextQuestion>& questions) {
  return dump_compact(context_questions_json(questions));
}

CoreError ai_unavailable_error(std::string_view text) { return CoreError::ai_unavailable(std::string(text)); }

// All four parts must match what the generation recorded: the same connection with a changed
// endpoint is refused. The reach compared is the one destination_reach gives, not endpoint_reach.
Status require_same_destination(const Generation& generation, const Destination& destination) {
  if (generation.connection_id == destination.connection_id && generation.provider == destination.provider &&
      generation.endpoint == destination.endpoint && generation.reach == destination_reach(destination))
    return {};
  return fail(CoreError::invalid(
      "this conversion was started for another connection or address; it can only go on with the same one"));
}

// Reads the four flags in one query. Deleted and archived contexts still give a row, so callers
// can tell them from an unknown id, which is NotFound. Without a policy row AI counts as off. A
// grant must be unrevoked and equal in every part of the destination; for an endpoint on the local
// network it must also be confirmed.
Result<ContextAiAccess> context_ai_access(sql::Connection& conn, std::string_view context_id,
                                          const Destination& destination) {
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT c.deleted_at IS NOT NULL, c.archived_at IS NOT NULL, COALESCE(p.enabled, 0), "
                         "EXISTS (SELECT 1 FROM context_ai_grants g WHERE g.context_id = c.id "
                         "AND g.revoked_at IS NULL AND g.connection_id = ?2 AND g.provider = ?3 AND g.endpoint = ?4 "
                         "AND g.endpoint_reach = ?5 AND g.reach = ?6 "
                         "AND (g.endpoint_reach <> 'local_network' OR g.network_confirmed = 1)) "
                         "FROM contexts c LEFT JOIN context_ai_policy p ON p.context_id = c.id WHERE c.id = ?1"));
  stmt.bind(1, context_id).bind(2, destination.connection_id).bind(3, destination.provider);
  stmt.bind(4, destination.endpoint).bind(5, reach_word(destination.endpoint_reach));
  // Two reaches are bound: the endpoint's own above, and here the one destination_reach works out.
  // A grant has to match both.
  stmt.bind(6, reach_word(destination_reach(destination)));
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::not_found(fmt::format("context {}", context_id)));
  ContextAiAccess access;
  MOR_ASSIGN(access.deleted, stmt.flag(0));
  MOR_ASSIGN(access.archived, stmt.flag(1));
  MOR_ASSIGN(access.enabled, stmt.flag(2));
  MOR_ASSIGN(access.granted, stmt.flag(3));
  return access;
}

// Why a further context may not be read now, or an empty optional when it may. An unavailable
// context is refused whatever was allowed. Next, AI switched on together with a grant is enough;
// otherwise the latest answer decides.
Result<std::optional<std::string_view>> approval_reason(sql::Connection& conn, std::string_view generation_id,
                                                        std::string_view context_id, const Destination& destination) {
  using Reason = std::optional<std::string_view>;
  MOR_ASSIGN(ContextAiAccess access, context_ai_access(conn, context_id, destination));
  if (access.deleted || access.archived) return Reason(stop_reason::kContextUnavailable);
  if (access.enabled && access.granted) return Reason{};
  MOR_ASSIGN(auto answer, latest_answer(conn, generation_id, context_id, destination));
  // No answer and a declined one both fall through to the reason below. Allowed once and later
  // declined gives the reason too, as only the newest answer counts.
  if (answer == ContextAnswer::AllowedOnce) return Reason{};
  return Reason(stop_reason::kPermissionChanged);
}

// True when at least one source of the scope is gone or has moved; the count itself stays inside.
// Each kind of source becomes a JSON array that json_each turns into rows, so one cached statement
// serves scopes of any length.
Result<bool> count_missing_sources(sql::Connection& conn, const Generation& generation) {
  // The id lists travel as JSON texts; nothing of the scope enters the SQL text.
  std::string thoughts = "[";
  std::string notes = "[";
  std::string refs = "[";
  auto add_id = [](std::string& list, std::string_view id) {
    // Length 1 means only the bracket is there, so the first id gets no comma: ids a and b give
    // ["a","b"].
    if (list.size() > 1) list += ',';
    append_json_text(list, id);
  };
  for (const ScopeItem& item : generation.scope.items) {
    // A thought carries the first context it was listed under as well, because a thought that now
    // sits in another context counts as changed.
    if (item.source_type == "entry") {
      if (thoughts.size() > 1) thoughts += ',';
      thoughts += "{\"id\":";
      append_json_text(thoughts, item.id);
      thoughts += ",\"ctx\":";
      if (item.contexts.empty()) thoughts += "null";
      else append_json_text(thoughts, item.contexts.front());
      thoughts += '}';
    } else if (item.source_type == "exploration_note") {
      add_id(notes, item.id);
    } else if (item.source_type == "ref") {
      add_id(refs, item.id);
    }
  }
  thoughts += ']';
  notes += ']';
  refs += ']';
  // Adds four counts. The left joins keep ids without a row, which count as missing. For thoughts,
  // IS NOT compares nulls as values: a thought without a context matches a null ctx, where <>
  // would give NULL. A note also counts when its notebook is deleted, and the last part adds 1
  // when the target notebook is. An empty list is [] and adds 0.
  MOR_ASSIGN(auto stmt,
             conn.cached("SELECT "
                         "(SELECT COUNT(*) FROM json_each(?1) j LEFT JOIN entries e "
                         "ON e.id = json_extract(j.value, '$.id') WHERE e.id IS NULL OR e.deleted_at IS NOT NULL "
                         "OR e.moved_to IS NOT NULL OR e.context_id IS NOT json_extract(j.value, '$.ctx')) + "
                         "(SELECT COUNT(*) FROM json_each(?2) j LEFT JOIN exploration_notes n ON n.id = j.value "
                         "LEFT JOIN explorations x ON x.id = n.exploration_id "
                         "WHERE n.id IS NULL OR n.deleted_at IS NOT NULL OR x.deleted_at IS NOT NULL) + "
                         "(SELECT COUNT(*) FROM json_each(?3) j LEFT JOIN refs r ON r.id = j.value "
                         "WHERE r.id IS NULL OR r.deleted_at IS NOT NULL) + "
                         "(SELECT COUNT(*) FROM explorations WHERE id = ?4 AND deleted_at IS NOT NULL)"));
  stmt.bind(1, thoughts).bind(2, notes).bind(3, refs);
  stmt.bind(4, generation.scope.target);
  // The sum always gives one row, so the step's answer is not looked at.
  MOR_TRY(stmt.step());
  MOR_ASSIGN(int64_t missing, stmt.integer(0));
  return missing > 0;
}

// The first reason found wins, from the origin context through the further contexts to the
// sources. The origin needs AI on and a grant; an answer for one conversion does not help it.
Result<std::optional<std::string_view>> generation_stop_reason(sql::Connection& conn, const Generation& generation,
                                                               const Destination& destination) {
  using Reason = std::optional<std::string_view>;
  MOR_ASSIGN(ContextAiAccess origin, context_ai_access(conn, generation.context_id, destination));
  if (origin.deleted) return Reason(stop_reason::kContextDeleted);
  if (origin.archived) return Reason(stop_reason::kContextArchived);
  if (!origin.enabled) return Reason(stop_reason::kAiDisabled);
  if (!origin.granted) return Reason(stop_reason::kDestinationWithdrawn);
  for (const ScopeContext& context : generation.scope.contexts) {
    // Contexts with another standing were not let in by a grant or an answer, so there is no
    // permission to check again.
    if (context.standing != Standing::Saved && context.standing != Standing::AllowedOnce) continue;
    MOR_ASSIGN(Reason reason, approval_reason(conn, generation.id, context.id, destination));
    if (reason) return reason;
  }
  MOR_ASSIGN(bool missing, count_missing_sources(conn, generation));
  if (missing) return Reason(stop_reason::kSourceChanged);
  return Reason{};
}

// An empty optional means the conversion may go on; a text is the reason to stop. A failed read
// comes back as an error instead, so callers must tell the two apart.
Result<std::optional<std::string>> conversion_preflight(const Vault& vault, std::string_view generation_id,
                                                        const Destination& destination) {
  return with_reader(*vault.shared, [&](sql::Connection& conn) -> Result<std::optional<std::string>> {
    MOR_ASSIGN(Generation generation, get_generation(conn, generation_id));
    // Checked first: a conversion that is no longer running gets this reason even when its
    // permissions have changed as well.
    if (generation.status != ConversionStatus::Running) return std::string(stop_reason::kNotRunning);
    // Only the fact of the mismatch is used; the error's own text is replaced by the reason.
    if (!require_same_destination(generation, destination)) return std::string(stop_reason::kDestinationChanged);
    MOR_ASSIGN(auto reason, generation_stop_reason(conn, generation, destination));
    if (!reason) return std::optional<std::string>{};
    // Copied into a string, so the result owns its text once the reader is released.
    return std::string(*reason);
  });
}

// Gives the context and destination as an AllowedOrigin only when AI is on and granted. Otherwise
// the error names the first obstacle: deleted, archived, AI on but this destination not allowed,
// AI off.
Result<AllowedOrigin> require_context_ai_on(sql::Connection& conn, std::string_view context_id,
                                            const Destination& destination) {
  MOR_ASSIGN(ContextAiAccess access, context_ai_access(conn, context_id, destination));
  if (access.deleted) return fail(ai_unavailable_error("this context was deleted"));
  if (access.archived) return fail(ai_unavailable_error("this context is in the Archive"));
  if (access.enabled && access.granted) return AllowedOrigin{std::string(context_id), destination};
  if (access.enabled)
    return fail(CoreError::ai_not_allowed(fmt::format("{} ({}) has not been allowed for this context",
                                                      destination.endpoint,
                                                      reach_text(destination_reach(destination)))));
  return fail(ai_unavailable_error("AI is off for this context"));
}

// Does not filter on deleted_at, so check_resume can still name a deleted context in its message.
Result<std::optional<std::string>> load_context_title(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT title FROM contexts WHERE id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return std::optional<std::string>{};
  MOR_ASSIGN(std::string title, stmt.text(0));
  return std::optional<std::string>(std::move(title));
}

// Gives the contexts the user has to be asked about again; an empty list means none. Problems that
// an answer cannot solve are errors: a wrong status, another destination, an origin without
// permission, an unavailable context or missing sources.
Result<std::vector<ContextQuestion>> check_resume(sql::Connection& conn, const Generation& generation,
                                                  const Destination& destination) {
  if (generation.status != ConversionStatus::Failed && generation.status != ConversionStatus::Stopped)
    return fail(CoreError::invalid("only a stopped or failed conversion can be resumed"));
  MOR_TRY(require_same_destination(generation, destination));
  MOR_TRY(require_context_ai_on(conn, generation.context_id, destination));
  const Scope& scope = generation.scope;
  std::vector<ContextQuestion> questions;
  for (const ScopeContext& context : scope.contexts) {
    if (context.standing != Standing::Saved && context.standing != Standing::AllowedOnce) continue;
    MOR_ASSIGN(auto reason, approval_reason(conn, generation.id, context.id, destination));
    // Still granted, or allowed once for this same conversion: the user is not asked twice.
    if (!reason) continue;
    // An answer cannot bring back an archived or deleted context, so this ends the resume instead
    // of adding a question.
    if (*reason == stop_reason::kContextUnavailable) {
      MOR_ASSIGN(auto title, load_context_title(conn, context.id));
      return fail(CoreError::invalid(
          fmt::format("“{}” is archived or deleted now: start a new conversion", title.value_or(""))));
    }
    ContextQuestion q;
    q.context_id = context.id;
    MOR_ASSIGN(auto stmt, conn.cached("SELECT c.title, f.name FROM contexts c LEFT JOIN folders f ON f.id = c.folder_id "
                                      "WHERE c.id = ?1"));
    stmt.bind(1, context.id);
    MOR_ASSIGN(bool row, stmt.step());
    if (row) {
      MOR_ASSIGN(q.title, stmt.text(0));
      MOR_ASSIGN(q.folder, stmt.optional_text(1));
    }
    // Lists a notebook only if it is tied to this context and has notes in the conversion.
    for (const ConversionNotebook& nb : scope.notebooks)
      if (nb.notes_included > 0 && lists(nb.contexts, context.id))
        q.notebooks.push_back({nb.id, nb.title, nb.notes_included});
    // An item listed under two contexts is counted in the question of each, so the counts of
    // several questions may add up to more than the scope's items.
    q.items = static_cast<uint64_t>(
        std::ranges::count_if(scope.items, [&](const ScopeItem& item) { return lists(item.contexts, context.id); }));
    questions.push_back(std::move(q));
  }
  // Checked before the questions are handed out, so nobody is asked about a conversion that cannot
  // go on.
  MOR_ASSIGN(bool missing, count_missing_sources(conn, generation));
  if (missing)
    return fail(CoreError::invalid(
        "thoughts or notes this conversion reads were deleted or moved since: start a new conversion"));
  return questions;
}

}  // namespace mor
