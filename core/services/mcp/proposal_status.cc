/*
 * Tells a client what became of a proposal it made, turning stored status words into phrases. The
 * proposal row is looked up first and settles whether the client may know of it; only then are its
 * sections read, in position order. The two word functions use no database and can be called
 * alone.
 */
#include "core/services/mcp/proposal_status.h"

#include "core/services/mcp/tool_args.h"

namespace mor {

std::string_view generation_status_words(std::string_view status, bool archived) {
  if (status == "review") return archived ? "set aside by the user" : "waiting for the user's review";
  if (status == "applied") return "approved";
  if (status == "partly_applied") return "approved in part";
  if (status == "discarded") return "discarded by the user";
  // A status not listed above is masked here, unlike a section's, which passes through.
  return "unknown";
}

std::string_view section_status_words(std::string_view status) {
  if (status == "pending") return "waiting";
  if (status == "accepted") return "approved";
  if (status == "accepted_edited") return "approved, edited by the user";
  if (status == "rejected") return "left out by the user";
  if (status == "stale") return "not applied: the note changed meanwhile";
  // This view points into the argument, so the caller's string must outlive it.
  return status;
}

Result<ToolOutcome> proposal_status(WriteTx& tx, std::string_view client_id, const Json& args) {
  MOR_ASSIGN(std::string id, required_text_arg(args, "id"));
  // Provider and connection are part of the lookup, so a proposal of another client looks the same
  // as one that does not exist.
  MOR_ASSIGN(auto generation, tx.conn.cached("SELECT status, exploration_id, title, archived_at IS NOT NULL "
                                             "FROM exploration_generations WHERE id = ?1 AND provider = ?2 "
                                             "AND connection_id = ?3"));
  generation.bind(1, id).bind(2, "mcp").bind(3, client_id);
  MOR_ASSIGN(bool found, generation.step());
  if (!found) return fail(CoreError::not_found("no proposal with this id is shared with this client"));
  MOR_ASSIGN(std::string status, generation.text(0));
  MOR_ASSIGN(auto notebook_id, generation.optional_text(1));
  MOR_ASSIGN(std::string title, generation.text(2));
  MOR_ASSIGN(bool archived, generation.flag(3));

  MOR_ASSIGN(auto rows, tx.conn.cached("SELECT title, status FROM exploration_note_proposals "
                                       "WHERE generation_id = ?1 ORDER BY position, id"));
  rows.bind(1, id);
  Json sections = Json::array();
  for (;;) {
    MOR_ASSIGN(bool row, rows.step());
    if (!row) break;
    MOR_ASSIGN(std::string section_title, rows.text(0));
    MOR_ASSIGN(std::string section_status, rows.text(1));
    // The status text is copied into the Json here, before section_status goes out of scope.
    sections.push_back(Json{{"status", section_status_words(section_status)}, {"title", std::move(section_title)}});
  }

  // The notebook id is given only after approval, even if the row already holds one.
  bool approved = status == "applied" || status == "partly_applied";
  Json reply = Json::object();
  reply["id"] = id;
  reply["notebook_id"] = approved && notebook_id ? Json(*notebook_id) : Json(nullptr);
  reply["sections"] = std::move(sections);
  reply["status"] = generation_status_words(status, archived);
  reply["title"] = std::move(title);
  return ToolOutcome{std::move(reply), {id}};
}

}  // namespace mor
