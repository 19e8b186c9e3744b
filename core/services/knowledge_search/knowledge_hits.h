// Turning ranked Knowledge candidates into the hits a reader sees: titles, an
// excerpt, the contexts a note or notebook comes from, the thoughts a note
// cites, and when it last changed.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/json.h"
#include "core/services/knowledge_search/knowledge_candidate.h"
#include "core/sql/connection.h"

namespace mor {

struct HitThought {
  std::string thought_id;
  std::optional<std::string> context_id;
};

struct KnowledgeHit {
  std::string notebook_id;
  std::optional<std::string> notebook_title;  // as the caller's lookup gives it
  std::optional<std::string> note_id;         // none for a notebook-title hit
  std::string note_title;                     // empty for a notebook-title hit
  std::string excerpt;
  double score = 0;
  bool keyword = false;
  bool semantic = false;
  std::vector<std::string> context_ids;
  std::vector<HitThought> thoughts;  // the first five cited
  int64_t thoughts_total = 0;
  int64_t updated_at = 0;
};

inline constexpr size_t kExcerptChars = 260;
inline constexpr size_t kHitThoughts = 5;
inline constexpr size_t kNoteTitleChars = 90;

// A notebook's title as a caller may show it, or none.
using NotebookTitleLookup = std::function<std::optional<std::string>(std::string_view notebook_id)>;

// The notebook's stored title on the same connection; any failure gives none.
std::optional<std::string> notebook_title_of(sql::Connection& conn, std::string_view notebook_id);

// The hits in the candidates' order; a note gone since it was ranked gives no
// hit. With `allowed_contexts`, only those contexts (and thoughts cited from
// them) are shown. Each notebook is loaded once per call.
Result<std::vector<KnowledgeHit>> complete_knowledge_hits(sql::Connection& conn,
                                                          const std::vector<KnowledgeCandidate>& candidates,
                                                          const NotebookTitleLookup& title_of,
                                                          const std::optional<std::set<std::string>>& allowed_contexts);

// Keys in the order of the record; a score that is not finite is null.
OrderedJson knowledge_hit_json(const KnowledgeHit& hit);

}  // namespace mor
