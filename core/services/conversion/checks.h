// The read-only checks that decide whether a conversion may start, go on or
// be resumed, and say why not: a refusal (CoreError) or a stop reason word.
// They run on the caller's connection and inside its transaction, and write
// nothing; conversion_preflight alone takes the vault's read lock itself.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/records/destination.h"
#include "core/services/conversion/generation.h"
#include "core/vault/vault.h"

namespace mor {

// The words a stopped conversion keeps in stop_reason (and runs receive on their cancel channel).
namespace stop_reason {
inline constexpr std::string_view kContextDeleted = "context_deleted";
inline constexpr std::string_view kContextArchived = "context_archived";
inline constexpr std::string_view kAiDisabled = "ai_disabled";
inline constexpr std::string_view kDestinationWithdrawn = "destination_withdrawn";
inline constexpr std::string_view kPermissionChanged = "permission_changed";
inline constexpr std::string_view kContextUnavailable = "context_unavailable";
inline constexpr std::string_view kSourceChanged = "source_changed";
inline constexpr std::string_view kNotRunning = "not_running";
inline constexpr std::string_view kDestinationChanged = "destination_changed";
inline constexpr std::string_view kInterrupted = "interrupted";
}  // namespace stop_reason

struct ContextAiAccess {
  bool deleted = false;
  bool archived = false;
  bool enabled = false;  // the context's AI switch
  bool granted = false;  // a live grant of exactly this destination
};

// The user's answer about a further context, for one conversion only.
enum class ContextAnswer { AllowedOnce, Declined };
std::string_view context_answer_word(ContextAnswer answer);
std::optional<ContextAnswer> context_answer_from_word(std::string_view word);

struct ContextAnswerInput {
  std::string context_id;
  ContextAnswer answer = ContextAnswer::AllowedOnce;
};

struct QuestionNotebook {
  std::string id;
  std::string title;
  int64_t notes = 0;  // its included notes that carry the context
};

// A further context whose material needs the user's answer.
struct ContextQuestion {
  std::string context_id;
  std::string title;
  std::optional<std::string> folder;
  std::vector<QuestionNotebook> notebooks;
  uint64_t items = 0;
  uint64_t chars = 0;
  uint64_t estimated_tokens = 0;
  std::optional<ContextAnswer> answer;
  bool chosen = false;  // picked by the user, not only carried by a notebook
};

// The questions as a JSON array, keys in the record's order.
OrderedJson context_questions_json(const std::vector<ContextQuestion>& questions);
std::string json_context_questions(const std::vector<ContextQuestion>& questions);

// Invalid unless connection, provider, endpoint and effective reach are the conversion's.
Status require_same_destination(const Generation& generation, const Destination& destination);
// NotFound "context <id>" when no row has the id (a deleted context has one).
Result<ContextAiAccess> context_ai_access(sql::Connection& conn, std::string_view context_id,
                                          const Destination& destination);
// For a further context: none, permission_changed or context_unavailable.
Result<std::optional<std::string_view>> approval_reason(sql::Connection& conn, std::string_view generation_id,
                                                        std::string_view context_id, const Destination& destination);
// Whether a gathered thought, note or reference is gone, moved, or in a
// deleted notebook, or the notebook being updated was deleted.
Result<bool> count_missing_sources(sql::Connection& conn, const Generation& generation);
// The first reason the conversion may not go on, checked in a fixed order.
Result<std::optional<std::string_view>> generation_stop_reason(sql::Connection& conn, const Generation& generation,
                                                               const Destination& destination);
// Under the vault's read lock: not_running, destination_changed, or the
// reason of generation_stop_reason. NotFound "conversion <id>".
Result<std::optional<std::string>> conversion_preflight(const Vault& vault, std::string_view generation_id,
                                                        const Destination& destination);

struct AllowedOrigin {
  std::string context_id;
  Destination destination;  // what the caller proceeds under
};
// AiUnavailable for a deleted or archived context or AI off; AiNotAllowed for a destination not allowed.
Result<AllowedOrigin> require_context_ai_on(sql::Connection& conn, std::string_view context_id,
                                            const Destination& destination);
// The questions to answer before a stopped or failed conversion runs again, or a refusal.
Result<std::vector<ContextQuestion>> check_resume(sql::Connection& conn, const Generation& generation,
                                                  const Destination& destination);

// The context's title, deleted rows included; none without a row.
Result<std::optional<std::string>> load_context_title(sql::Connection& conn, std::string_view context_id);
CoreError ai_unavailable_error(std::string_view text);

}  // namespace mor
