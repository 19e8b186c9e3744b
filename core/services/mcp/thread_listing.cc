/*
 * Arranges a flat list of thoughts into threads and gives each listed item the position of the one
 * above it. build_threads picks one anchor per thought, links children into lists held in index
 * arrays, then walks down from the roots; listed_anchors works from that result alone.
 */
#include "core/services/mcp/thread_listing.h"

#include <algorithm>
#include <unordered_map>

namespace mor {

std::vector<ThreadItem> build_threads(const std::vector<Entry>& thoughts, const std::vector<AnswerPair>& answers) {
  // The keys are views of the thoughts' own ids, so the vector must stay unchanged while the map
  // is used.
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(thoughts.size());
  for (size_t i = 0; i < thoughts.size(); ++i) index.emplace(thoughts[i].id, i);

  std::vector<const std::string*> answered(thoughts.size(), nullptr);
  for (const auto& [answer, question] : answers) {
    auto a = index.find(answer);
    // A link whose question is not listed is skipped without claiming the answer, so a later link
    // to a listed question can still count.
    if (a == index.end() || answer == question || !index.contains(question) || answered[a->second]) continue;
    answered[a->second] = &question;
  }

  // Children lists in the order of the thoughts: first[i] heads i's list, next[c] follows c.
  constexpr size_t kNone = static_cast<size_t>(-1);
  std::vector<size_t> first(thoughts.size(), kNone), last(thoughts.size(), kNone), next(thoughts.size(), kNone);
  std::vector<size_t> roots;
  for (size_t i = 0; i < thoughts.size(); ++i) {
    // An answered question takes precedence over the parent. An anchor that is not listed makes
    // the thought a root.
    const std::string* anchor = answered[i] ? answered[i] : thoughts[i].parent_id ? &*thoughts[i].parent_id : nullptr;
    auto found = anchor ? index.find(*anchor) : index.end();
    if (found == index.end()) {
      roots.push_back(i);
      continue;
    }
    // Appends in constant time: the first child becomes the head, a later one is hung behind the
    // last.
    size_t parent = found->second;
    (first[parent] == kNone ? first[parent] : next[last[parent]]) = i;
    last[parent] = i;
  }

  // Each thought has one anchor, so a walk down from the roots meets each at
  // most once; a loop has no root and is never entered.
  std::vector<ThreadItem> listing;
  listing.reserve(thoughts.size());
  // An explicit stack keeps a very long chain from exhausting the call stack.
  std::vector<std::pair<size_t, int>> stack;
  for (size_t root : roots) {
    stack.emplace_back(root, 0);
    while (!stack.empty()) {
      auto [i, depth] = stack.back();
      stack.pop_back();
      ThreadItem item{&thoughts[i], depth, std::nullopt};
      if (answered[i]) item.answers = *answered[i];
      listing.push_back(item);
      // Children are pushed in order and then reversed above the mark: b, c become c, b, so b is
      // popped first and its whole subtree is listed before c.
      const size_t mark = stack.size();
      for (size_t c = first[i]; c != kNone; c = next[c]) stack.emplace_back(c, std::min(depth + 1, kMaxListedDepth));
      std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(mark), stack.end());
    }
  }
  return listing;
}

std::vector<std::optional<size_t>> listed_anchors(const std::vector<ThreadItem>& listing) {
  std::unordered_map<std::string_view, size_t> index;
  index.reserve(listing.size());
  for (size_t i = 0; i < listing.size(); ++i) index.emplace(listing[i].thought->id, i);
  std::vector<std::optional<size_t>> anchors(listing.size());
  for (size_t i = 0; i < listing.size(); ++i) {
    const ThreadItem& item = listing[i];
    // Same precedence as in build_threads, so the anchor found is the one that placed the item.
    std::optional<std::string_view> anchor = item.answers;
    if (!anchor && item.thought->parent_id) anchor = *item.thought->parent_id;
    if (!anchor) continue;
    if (auto found = index.find(*anchor); found != index.end() && found->second != i) anchors[i] = found->second;
  }
  return anchors;
}

}  // namespace mor
