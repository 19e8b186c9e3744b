/*
 * Writes one answer about a context as a new row bound to a conversion and a destination, and
 * builds the notebook list for its reason. A changed answer is one more row; latest_answer in
 * checks.cc reads the newest.
 */
#include "core/services/conversion/approvals.h"

#include "core/base/ids.h"

namespace mor {

Status insert_approval(WriteTx& tx, std::string_view generation_id, const Destination& destination,
                       std::string_view context_id, ContextAnswer answer, std::string_view reason_json) {
  MOR_ASSIGN(auto stmt, tx.conn.cached("INSERT INTO exploration_generation_approvals(id, generation_id, context_id, "
                                       "connection_id, provider, endpoint, reach, decision, reason, actor_kind, "
                                       "actor_identity, created_at) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, "
                                       "?11, ?12)"));
  stmt.bind(1, new_uuid_v7()).bind(2, generation_id).bind(3, context_id);
  stmt.bind(4, destination.connection_id).bind(5, destination.provider).bind(6, destination.endpoint);
  // The word must be derived as latest_answer derives it, or the stored answer would not match its
  // lookup.
  stmt.bind(7, reach_word(destination_reach(destination)));
  stmt.bind(8, context_answer_word(answer)).bind(9, reason_json);
  stmt.bind(10, actor_kind_word(tx.actor.kind)).bind(11, tx.actor.identity).bind(12, tx.now);
  return stmt.run();
}

// Keys are in alphabetical order, unlike context_questions_json, which gives id, title, notes.
Json question_notebooks_json(const std::vector<QuestionNotebook>& notebooks) {
  Json list = Json::array();
  for (const QuestionNotebook& nb : notebooks) list.push_back({{"id", nb.id}, {"notes", nb.notes}, {"title", nb.title}});
  return list;
}

}  // namespace mor
