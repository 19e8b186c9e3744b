/*
 * Turns AI clients and access-log entries into JSON objects, copying the fields one by one. The
 * objects keep insertion order, so the order of the assignments is the order of the members in the
 * answer.
 */
#include "app/commands/ai_client_json.h"

namespace mor::app {

OrderedJson ai_client_json(const AiClient& client) {
  // Starts as an array, so a client without contexts answers with [] and not null.
  OrderedJson contexts = OrderedJson::array();
  for (const auto& c : client.contexts) {
    OrderedJson one = OrderedJson::object();
    one["context_id"] = c.context_id;
    one["context_title"] = c.context_title;
    one["ai_enabled"] = c.ai_enabled;
    one["excluded"] = c.excluded;
    contexts.push_back(std::move(one));
  }
  OrderedJson out = OrderedJson::object();
  out["id"] = client.id;
  out["name"] = client.name;
  out["created_at"] = client.created_at;
  // The member is present either way; a client that is not revoked gets an explicit null.
  out["revoked_at"] = client.revoked_at ? OrderedJson(*client.revoked_at) : OrderedJson(nullptr);
  out["may_propose"] = client.may_propose;
  out["contexts"] = std::move(contexts);
  return out;
}

OrderedJson access_log_entry_json(const AccessLogEntry& entry) {
  OrderedJson out = OrderedJson::object();
  out["id"] = entry.id;
  out["client_id"] = entry.client_id;
  out["client_name"] = entry.client_name;
  out["tool"] = entry.tool;
  out["subjects"] = entry.subjects;
  out["outcome"] = entry.outcome;
  out["at"] = entry.at;
  return out;
}

}  // namespace mor::app
