/*
 * Merges appearances from ranked lists into one candidate per note or notebook title, then orders
 * and cuts them. Each appearance goes through fuse_rank first; ranked comes last, on a table given
 * up by its owner, because it moves the entries out. Ties fall to ranks_before, which compares
 * kind and ids.
 */
#include "core/services/knowledge_search/knowledge_fusion.h"

#include <algorithm>
#include <compare>
#include <set>

namespace mor {

bool ranks_before(const KnowledgeCandidate& a, const KnowledgeCandidate& b) {
  if (auto by_score = std::strong_order(b.score, a.score); by_score != 0) return by_score < 0;
  const bool a_note = a.note_id.has_value(), b_note = b.note_id.has_value();
  if (a_note != b_note) return !a_note;
  if (a_note && *a.note_id != *b.note_id) return *a.note_id < *b.note_id;
  return a.notebook_id < b.notebook_id;
}

void FusionTable::fuse_rank(Appearance a) {
  const bool note = a.note_id.has_value();
  auto key = std::make_pair(note ? Kind::Note : Kind::Title, note ? *a.note_id : a.notebook_id);
  auto [it, fresh] = entries_.try_emplace(std::move(key));
  KnowledgeCandidate& entry = it->second;
  if (fresh) {
    entry.notebook_id = a.notebook_id;
    entry.note_id = a.note_id;
  }
  // A note at rank 1 in two lists gets 1/61 + 1/61, about 0.0328; a title at rank 1 in one list
  // gets 0.5/61, about 0.0082.
  entry.score += (note ? kNoteWeight : kTitleWeight) / (static_cast<double>(a.rank) + kRankOffset);
  if (a.excerpt) entry.excerpt = std::move(a.excerpt);
  if (a.chunk) entry.chunk = a.chunk;
  (a.by_meaning ? entry.semantic : entry.keyword) = true;
}

std::vector<KnowledgeCandidate> FusionTable::ranked(size_t limit) && {
  std::set<std::string> notebooks_with_notes;
  for (const auto& [key, entry] : entries_) {
    if (key.first == Kind::Note) notebooks_with_notes.insert(entry.notebook_id);
  }
  std::vector<KnowledgeCandidate> out;
  out.reserve(entries_.size());
  for (auto& [key, entry] : entries_) {
    // A found note stands for its notebook.
    if (key.first == Kind::Title && notebooks_with_notes.contains(entry.notebook_id)) continue;
    out.push_back(std::move(entry));
  }
  std::stable_sort(out.begin(), out.end(), ranks_before);
  // Cut only after titles are dropped, so a dropped title takes no place within the limit.
  if (out.size() > limit) out.resize(limit);
  return out;
}

}  // namespace mor
