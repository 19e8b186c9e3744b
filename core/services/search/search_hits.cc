#include "core/services/search/search_hits.h"

#include "core/base/text.h"
#include "core/records/note_hash.h"

namespace mor {

// contexts: id, title, snippet, finished, updated_at
Result<SearchHit> context_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Context};
  MOR_ASSIGN(hit.id, row.text(0));
  hit.context_id = hit.id;
  MOR_ASSIGN(hit.title, row.text(1));
  MOR_ASSIGN(hit.snippet, row.text(2));
  MOR_ASSIGN(hit.kind, row.optional_text(3));
  MOR_ASSIGN(hit.updated_at, row.integer(4));
  return hit;
}

// entries: id, context_id, context title, kind, body, snippet, updated_at
Result<SearchHit> entry_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Entry};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(hit.context_id, row.text(1));
  MOR_ASSIGN(hit.context_title, row.text(2));
  MOR_ASSIGN(hit.kind, row.text(3));
  MOR_ASSIGN(std::string body, row.text(4));
  hit.title = preview_line(body, kHitTitleChars);
  MOR_ASSIGN(hit.snippet, row.text(5));
  MOR_ASSIGN(hit.updated_at, row.integer(6));
  return hit;
}

// captures: id, body, snippet, triage_state, updated_at
Result<SearchHit> capture_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Capture};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(std::string body, row.text(1));
  hit.title = preview_line(body, kHitTitleChars);
  MOR_ASSIGN(hit.snippet, row.text(2));
  MOR_ASSIGN(hit.kind, row.text(3));
  MOR_ASSIGN(hit.updated_at, row.integer(4));
  return hit;
}

// refs: id, context_id, context title, kind, title, locator, snippet, updated_at
Result<SearchHit> ref_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Ref};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(hit.context_id, row.text(1));
  MOR_ASSIGN(hit.context_title, row.text(2));
  MOR_ASSIGN(hit.kind, row.text(3));
  MOR_ASSIGN(hit.title, row.text(4));
  MOR_ASSIGN(std::string locator, row.text(5));
  if (hit.title.empty()) hit.title = preview_line(locator, kHitTitleChars);
  MOR_ASSIGN(hit.snippet, row.text(6));
  MOR_ASSIGN(hit.updated_at, row.integer(7));
  return hit;
}

// checkpoints: id, context_id, context title, kind, snippet, created_at
Result<SearchHit> checkpoint_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Checkpoint};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(hit.context_id, row.text(1));
  MOR_ASSIGN(hit.context_title, row.text(2));
  hit.title = *hit.context_title;
  MOR_ASSIGN(hit.kind, row.text(3));
  MOR_ASSIGN(hit.snippet, row.text(4));
  MOR_ASSIGN(hit.updated_at, row.integer(5));
  return hit;
}

// notebooks: id, title, snippet, updated_at
Result<SearchHit> notebook_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::Exploration};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(hit.title, row.text(1));
  MOR_ASSIGN(hit.snippet, row.text(2));
  hit.kind = "notebook";
  MOR_ASSIGN(hit.updated_at, row.integer(3));
  hit.notebook_id = hit.id;
  return hit;
}

// notes: id, title, body, snippet, updated_at, notebook id, notebook title, origin_kind, generated_hash
Result<SearchHit> note_hit_from_row(const sql::Statement& row) {
  SearchHit hit{.entity_type = EntityType::ExplorationNote};
  MOR_ASSIGN(hit.id, row.text(0));
  MOR_ASSIGN(std::string title, row.text(1));
  MOR_ASSIGN(std::string body, row.text(2));
  hit.title = trim_white_space(title).empty() ? preview_line(body, kHitTitleChars) : title;
  MOR_ASSIGN(hit.snippet, row.text(3));
  MOR_ASSIGN(hit.updated_at, row.integer(4));
  MOR_ASSIGN(hit.notebook_id, row.text(5));
  MOR_ASSIGN(hit.context_title, row.text(6));
  MOR_ASSIGN(std::string origin_kind, row.text(7));
  MOR_ASSIGN(auto generated_hash, row.optional_text(8));
  // A note still holding its generated text says so; once edited it shows who wrote it.
  hit.kind = note_written_by(title, body, generated_hash) == WrittenBy::Generated ? std::string("generated")
                                                                                 : std::move(origin_kind);
  return hit;
}

}  // namespace mor
