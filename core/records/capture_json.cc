/*
 * Flattens a capture into one JSON object, key by key; the order of the assignments is the order
 * of the output. The two enums go out as their words and the origin as a nested object.
 */
#include "core/records/capture_json.h"

#include "core/records/actor_json.h"
#include "core/records/json_or_null.h"

namespace mor {

OrderedJson capture_json(const Capture& c) {
  OrderedJson j = OrderedJson::object();
  j["id"] = c.id;
  j["raw_text"] = c.raw_text;
  j["source"] = c.source;
  j["input_mode"] = input_mode_word(c.input_mode);
  // The key is set even when the value is absent, so each capture is sent with the same set of
  // keys.
  j["audio_sha256"] = json_or_null(c.audio_sha256);
  j["audio_mime"] = json_or_null(c.audio_mime);
  j["audio_ms"] = json_or_null(c.audio_ms);
  j["transcript_engine"] = json_or_null(c.transcript_engine);
  j["during_context_id"] = json_or_null(c.during_context_id);
  j["triage_state"] = triage_state_word(c.triage_state);
  j["triaged_at"] = json_or_null(c.triaged_at);
  j["created_at"] = c.created_at;
  j["updated_at"] = c.updated_at;
  j["rev"] = c.rev;
  j["priority"] = c.priority;
  j["done_at"] = json_or_null(c.done_at);
  j["in_progress"] = c.in_progress;
  j["parent_id"] = json_or_null(c.parent_id);
  j["position"] = c.position;
  j["edited_text"] = json_or_null(c.edited_text);
  j["use_original"] = c.use_original;
  j["text"] = c.body;
  j["origin"] = actor_json(c.origin);
  return j;
}

}  // namespace mor
