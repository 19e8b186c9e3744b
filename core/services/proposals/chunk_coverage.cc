/*
 * Replays a plan's complete requests one after another, turning each reply into source tags and
 * removing the tags its request was not given. What a request may cite comes from its own units
 * and from what coverage.cited already holds for the chunks it merges, so those chunks have to be
 * added first or their tags count as not given. The texts and tags stored for one request are thus
 * the input of later ones, through given_tags and member_tags.
 */
#include "core/services/proposals/chunk_coverage.h"

#include <algorithm>
#include <set>

#include "core/services/conversion/members.h"
#include "core/services/proposals/citation_tags.h"
#include "core/services/proposals/member_tags.h"

namespace mor {

namespace {

constexpr std::string_view kContextFieldsTag = "c1";

std::set<std::string> given_tags(const Scope& scope, const SynthesisChunk& request, const Members& members,
                                 const ChunkCoverage& coverage) {
  std::vector<std::string> unit_tags = unit_item_tags(scope, members.units);
  std::set<std::string> given(unit_tags.begin(), unit_tags.end());
  for (const std::string& id : members.chunks) {
    auto cited = coverage.cited.find(id);
    if (cited != coverage.cited.end()) given.insert(cited->second.begin(), cited->second.end());
  }
  if (request.stage == ChunkStage::Write) given.emplace(kContextFieldsTag);
  return given;
}

// The reply in source tags, counting local tags its material never had.
std::string reply_in_source_tags(const Scope& scope, const SynthesisChunk& request, const Members& members,
                                 ChunkCoverage& coverage) {
  if (request.stage == ChunkStage::Write) return request.output;
  TagMap local = member_tags(scope, request.stage, members, coverage.texts);
  // With no local tags the reply stays as written, and the filter in add_chunk_coverage then drops
  // and counts whatever was not given.
  if (local.empty()) return request.output;
  TagMap source;
  for (const auto& [source_tag, local_tag] : local) source.emplace(local_tag, source_tag);
  RewrittenText rewritten = rewrite_citation_tags(request.output, source);
  // A tag dropped here is gone before the later filter sees it, so it is counted once.
  coverage.dropped += rewritten.dropped;
  return std::move(rewritten.text);
}

}  // namespace

void add_chunk_coverage(const Scope& scope, const SynthesisChunk& request, ChunkCoverage& coverage) {
  if (request.status != ChunkStatus::Complete) return;
  Members members = read_members(request.members).value_or(Members{});
  std::set<std::string> given = given_tags(scope, request, members, coverage);
  std::string text = reply_in_source_tags(scope, request, members, coverage);

  std::vector<std::string> cited;
  std::string filtered = rewrite_citation_groups(text, [&](const CitationGroup& group) {
    std::vector<std::string> kept;
    for (const std::string& tag : group.tags) {
      if (!given.contains(tag)) {
        ++coverage.dropped;
        continue;
      }
      kept.push_back(tag);
      if (std::find(cited.begin(), cited.end(), tag) == cited.end()) cited.push_back(tag);
    }
    return kept;
  });
  // An id met again replaces its text and tags, while dropped keeps adding up.
  coverage.texts[request.id] = std::move(filtered);
  coverage.cited[request.id] = std::move(cited);
}

ChunkCoverage collect_chunk_coverage(const Scope& scope, const std::vector<SynthesisChunk>& requests) {
  ChunkCoverage coverage;
  for (const SynthesisChunk& request : requests) add_chunk_coverage(scope, request, coverage);
  return coverage;
}

}  // namespace mor
