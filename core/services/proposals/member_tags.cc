/*
 * Gathers the source tags that one request works with and passes them to number_tags_by_letter for
 * local numbers. A map request takes them from the item lines of its units, a reduce request from
 * the citations in the earlier replies it merges.
 */
#include "core/services/proposals/member_tags.h"

#include <variant>

namespace mor {

namespace {

// Follows the order of members.chunks and then of the parsed groups; a tag cited twice is listed
// twice.
std::vector<std::string> part_tags(const Members& members, const std::map<std::string, std::string>& part_texts) {
  std::vector<std::string> tags;
  for (const std::string& id : members.chunks) {
    auto text = part_texts.find(id);
    if (text == part_texts.end()) continue;
    for (CitationGroup& group : parse_citation_tags(text->second))
      for (std::string& tag : group.tags) tags.push_back(std::move(tag));
  }
  return tags;
}

}  // namespace

std::vector<std::string> unit_item_tags(const Scope& scope, const std::vector<uint64_t>& units) {
  std::vector<std::string> tags;
  for (uint64_t unit : units) {
    if (unit >= scope.units.size()) continue;
    for (const Line& line : scope.units[unit].lines) {
      const auto* item = std::get_if<ItemLine>(&line);
      if (item && item->item < scope.items.size()) tags.push_back(scope.items[item->item].tag);
    }
  }
  return tags;
}

TagMap member_tags(const Scope& scope, ChunkStage stage, const Members& members,
                   const std::map<std::string, std::string>& part_texts) {
  // Tested before the stage, so even map and reduce requests of a version 1 scope get no local
  // tags.
  if (scope.v <= 1) return {};
  switch (stage) {
    case ChunkStage::Map: return number_tags_by_letter(unit_item_tags(scope, members.units));
    case ChunkStage::Reduce: return number_tags_by_letter(part_tags(members, part_texts));
    case ChunkStage::Write: return {};
  }
  return {};
}

}  // namespace mor
