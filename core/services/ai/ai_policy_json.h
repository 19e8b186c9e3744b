// The JSON forms of a grant and of a context's AI setting, as the pages get them:
//   AiGrant    {id, context_id, connection_id, provider, endpoint, endpoint_reach,
//               reach, network_confirmed, allowed_at, allowed_by, revoked_at, revoked_by}
//   AiSetting  {context_id, enabled, updated_at, destinations}
#pragma once

#include "core/base/json.h"
#include "core/services/ai/ai_policy.h"

namespace mor {

OrderedJson ai_grant_json(const AiGrant& grant);
OrderedJson ai_setting_json(const AiSetting& setting);

}  // namespace mor
