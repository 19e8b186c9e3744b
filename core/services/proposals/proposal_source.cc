/*
 * Writes a section's cited sources as compact JSON text, filling every object key by key in an
 * ordered type, so equal lists give the same text.
 */
#include "core/services/proposals/proposal_source.h"

#include "core/base/json.h"

namespace mor {

std::string sources_json(const std::vector<ProposalSource>& sources) {
  OrderedJson list = OrderedJson::array();
  for (const ProposalSource& s : sources) {
    OrderedJson item = OrderedJson::object();
    item["tag"] = s.tag;
    item["source_type"] = s.source_type;
    item["id"] = s.id;
    item["rev"] = s.rev;
    item["contexts"] = s.contexts;
    list.push_back(std::move(item));
  }
  return dump_compact(list);
}

}  // namespace mor
