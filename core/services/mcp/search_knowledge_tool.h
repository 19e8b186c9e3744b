// The search_knowledge tool: Knowledge search by words and meaning over the
// notebooks filed in Knowledge, showing only what the client may read.
#pragma once

#include <optional>
#include <string>

#include "core/services/knowledge_search/knowledge_hits.h"
#include "core/services/mcp/tool_service.h"
#include "core/services/proposals/notebook_access.h"

namespace mor {

inline constexpr int64_t kKnowledgeToolMaxLimit = 20;
inline constexpr int64_t kKnowledgeToolDefaultLimit = 10;

// What Knowledge search may show this client, asked of each notebook at most
// once per call. A database failure hides rather than shows.
class KnowledgeHitFilter {
 public:
  KnowledgeHitFilter(sql::Connection& conn, const ToolCaller& caller) : conn_(conn), caller_(caller) {}
  bool allowed(std::string_view notebook_id, std::optional<std::string_view> note_id);
  std::optional<std::string> title_for(std::string_view notebook_id);

 private:
  const NotebookReadability* readability(std::string_view notebook_id);
  sql::Connection& conn_;
  const ToolCaller& caller_;
  NotebookMemo memo_;
};

// The score times 10,000, rounded half away from zero, over 10,000; none when not finite.
std::optional<double> rounded_score(double score);

Json knowledge_tool_hit_json(const KnowledgeHit& hit);

Result<ToolOutcome> tool_search_knowledge(WriteTx& tx, const ToolCaller& caller, const Json& args,
                                          const std::optional<QueryVector>& query);

}  // namespace mor
