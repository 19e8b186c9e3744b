/*
 * Turns one hit, or the six lists of a whole reply, into JSON objects that hold the same keys for
 * every kind of hit. search_results_json hands search_hit_json to json_array for each list, so a
 * key added to the hit appears in all six lists at once.
 */
#include "core/services/search/search_json.h"

#include "core/records/json_array.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson search_hit_json(const SearchHit& hit) {
  OrderedJson j = OrderedJson::object();
  j["entity_type"] = entity_type_word(hit.entity_type);
  j["id"] = hit.id;
  // The four optional fields go through json_or_null, so a notebook hit still writes its
  // context_id key.
  j["context_id"] = json_or_null(hit.context_id);
  j["context_title"] = json_or_null(hit.context_title);
  j["title"] = hit.title;
  j["snippet"] = hit.snippet;
  j["kind"] = json_or_null(hit.kind);
  j["updated_at"] = hit.updated_at;
  j["notebook_id"] = json_or_null(hit.notebook_id);
  return j;
}

OrderedJson search_results_json(const SearchResults& results) {
  OrderedJson j = OrderedJson::object();
  j["contexts"] = json_array(results.contexts, search_hit_json);
  j["entries"] = json_array(results.entries, search_hit_json);
  j["captures"] = json_array(results.captures, search_hit_json);
  j["references"] = json_array(results.references, search_hit_json);
  j["checkpoints"] = json_array(results.checkpoints, search_hit_json);
  j["notes"] = json_array(results.notes, search_hit_json);
  return j;
}

}  // namespace mor
