/*
 * Turns a stored thought and the rows of the full-text queries into the JSON objects sent to
 * clients, with no lookups of its own.
 */
#include "core/services/mcp/thought_forms.h"

#include "core/base/text.h"

namespace mor {

Json thought_object(const Entry& thought, int depth, std::optional<std::string_view> answers) {
  Json object = Json::object();
  object["created_at"] = thought.created_at;
  object["depth"] = depth;
  object["id"] = thought.id;
  object["kind"] = entry_kind_word(thought.kind);
  object["state"] = entry_state_word(thought.state);
  object["text"] = thought.body;
  // Trimming only decides whether the key appears; the rationale itself is written with its white
  // space.
  if (!trim_white_space(thought.rationale).empty()) object["rationale"] = thought.rationale;
  if (thought.parent_id) object["beneath"] = *thought.parent_id;
  if (answers) object["answers"] = *answers;
  if (thought.in_progress) object["in_progress"] = true;
  if (thought.considered) object["addressed"] = true;
  return object;
}

Json thought_hit_json(const ThoughtHit& hit) {
  return Json{{"context_id", hit.context_id}, {"created_at", hit.created_at}, {"id", hit.id}, {"kind", hit.kind},
              {"snippet", hit.snippet},       {"state", hit.state},           {"type", "thought"}};
}

Json context_hit_json(const ContextHit& hit) {
  // The context's id stands under both keys, so `context_id` can be read from context hits just as
  // from thought hits.
  return Json{{"context_id", hit.id}, {"id", hit.id}, {"snippet", hit.snippet}, {"title", hit.title},
              {"type", "context"}};
}

}  // namespace mor
