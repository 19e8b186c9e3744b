/*
 * Turns a grant, and a context's AI setting with its list of grants, into JSON objects whose keys
 * are present even when the value is absent.
 */
#include "core/services/ai/ai_policy_json.h"

#include "core/records/actor_json.h"

namespace mor {

OrderedJson ai_grant_json(const AiGrant& grant) {
  OrderedJson j = OrderedJson::object();
  j["id"] = grant.id;
  j["context_id"] = grant.context_id;
  j["connection_id"] = grant.connection_id;
  j["provider"] = grant.provider;
  j["endpoint"] = grant.endpoint;
  j["endpoint_reach"] = reach_word(grant.endpoint_reach);
  j["reach"] = reach_word(grant.reach);
  j["network_confirmed"] = grant.network_confirmed;
  // The outgoing names differ from the fields from here on: created_at goes out as allowed_at and
  // origin as allowed_by.
  j["allowed_at"] = grant.created_at;
  j["allowed_by"] = actor_json(grant.origin);
  // A default OrderedJson is null, so a live grant shows null for both revoked keys.
  j["revoked_at"] = grant.revoked_at ? OrderedJson(*grant.revoked_at) : OrderedJson();
  j["revoked_by"] = grant.revoked_by ? actor_json(*grant.revoked_by) : OrderedJson();
  return j;
}

OrderedJson ai_setting_json(const AiSetting& setting) {
  OrderedJson destinations = OrderedJson::array();
  for (const AiGrant& grant : setting.destinations) destinations.push_back(ai_grant_json(grant));
  OrderedJson j = OrderedJson::object();
  j["context_id"] = setting.context_id;
  j["enabled"] = setting.enabled;
  j["updated_at"] = setting.updated_at ? OrderedJson(*setting.updated_at) : OrderedJson();
  j["destinations"] = std::move(destinations);
  return j;
}

}  // namespace mor
