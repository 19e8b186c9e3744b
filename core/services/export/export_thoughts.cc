// The thought tree. An answer (a thought with an `answers` link to another
// thought of the same context) is filed under the thought it answers, in time
// order; any other thought whose parent is in the list sits beneath that
// parent; the rest are the top level, grouped by kind. An answer is written
// with its own answers and the thoughts beneath it, so nothing reachable is
// lost; a thought in a loop of answers or parents, which no top-level thought
// leads to, is written at the top level instead (the earliest of its loop).
// A thought filed under two others shows its nested items under the first.
#include "core/services/export/export_thoughts.h"

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "core/services/export/export_text.h"

namespace mor::md {

namespace {

constexpr EntryKind kSectionOrder[] = {EntryKind::Question, EntryKind::Decision,    EntryKind::Action,
                                       EntryKind::Insight,  EntryKind::Fact,        EntryKind::Observation,
                                       EntryKind::Thought};
constexpr size_t kNone = static_cast<size_t>(-1);

struct Tree {
  std::vector<std::vector<size_t>> answers;   // per thought, in time order
  std::vector<std::vector<size_t>> children;  // per thought, in list order
  std::vector<size_t> owner;                  // the thought it is written under, kNone at the top level
};

Tree build_tree(const std::vector<Entry>& entries, const std::vector<LinkView>& links) {
  size_t n = entries.size();
  std::unordered_map<std::string_view, size_t> index;
  for (size_t i = 0; i < n; ++i) index.emplace(entries[i].id, i);
  auto find = [&](std::string_view id) {
    auto it = index.find(id);
    return it == index.end() ? kNone : it->second;
  };
  Tree t{std::vector<std::vector<size_t>>(n), std::vector<std::vector<size_t>>(n), std::vector<size_t>(n, kNone)};
  for (const LinkView& view : links) {
    const Link& l = view.link;
    if (l.relation != Relation::Answers || l.from_type != EntityType::Entry || l.to_type != EntityType::Entry) continue;
    size_t from = find(l.from_id), to = find(l.to_id);
    if (from == kNone || to == kNone) continue;
    t.answers[to].push_back(from);
    if (t.owner[from] == kNone) t.owner[from] = to;
  }
  for (auto& list : t.answers)
    std::stable_sort(list.begin(), list.end(),
                     [&](size_t a, size_t b) { return entries[a].created_at < entries[b].created_at; });
  for (size_t i = 0; i < n; ++i) {
    if (t.owner[i] != kNone || !entries[i].parent_id) continue;
    size_t parent = find(*entries[i].parent_id);
    if (parent == kNone || parent == i) continue;
    t.children[parent].push_back(i);
    t.owner[i] = parent;
  }
  return t;
}

// Lifts one thought of each loop that no top-level thought reaches to the top level.
void lift_loops(Tree& t) {
  size_t n = t.owner.size();
  std::vector<bool> reached(n, false);
  auto reach = [&](size_t start) {
    std::vector<size_t> stack{start};
    while (!stack.empty()) {
      size_t x = stack.back();
      stack.pop_back();
      if (reached[x]) continue;
      reached[x] = true;
      for (size_t a : t.answers[x]) stack.push_back(a);
      for (size_t c : t.children[x]) stack.push_back(c);
    }
  };
  for (size_t i = 0; i < n; ++i)
    if (t.owner[i] == kNone) reach(i);
  std::vector<size_t> walked(n, kNone);
  for (size_t i = 0; i < n; ++i) {
    if (reached[i]) continue;
    // Every unreached thought has an unreached owner, so its owners lead into a loop.
    std::vector<size_t> path;
    size_t x = i;
    while (walked[x] != i) {
      walked[x] = i;
      path.push_back(x);
      x = t.owner[x];
    }
    size_t earliest = *std::min_element(std::find(path.begin(), path.end(), x), path.end());
    t.owner[earliest] = kNone;
    reach(earliest);
  }
}

std::string status_suffix(const Entry& e) {
  if (e.moved_to) return " _(moved to another context)_";
  if (e.state != EntryState::Open) return " _(" + std::string(entry_state_word(e.state)) + ")_";
  if (e.in_progress) return " _(in progress)_";
  if (e.considered) return " _(addressed)_";
  return {};
}

std::string action_box(const Entry& e) {
  if (e.kind != EntryKind::Action) return {};
  return e.state == EntryState::Resolved ? "[x] " : "[ ] ";
}

std::string_view kind_label(EntryKind kind) {
  switch (kind) {
    case EntryKind::Question: return "**Question:** ";
    case EntryKind::Decision: return "**Decision:** ";
    case EntryKind::Insight: return "**Insight:** ";
    case EntryKind::Fact: return "**Fact:** ";
    default: return {};
  }
}

enum class Role { Top, Child, Answer };

struct Item {
  size_t thought;
  Role role;
  std::string indent;  // of the item's own "- "
  bool leave = false;  // closes the item: its nested items are done
};

// One top-level item and everything nested in it, depth first without recursion.
void write_item(const std::vector<Entry>& entries, const Tree& t, size_t top, std::vector<bool>& expanded,
                std::vector<bool>& writing, std::string& out) {
  std::vector<Item> stack{{top, Role::Top, ""}};
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    if (item.leave) {
      writing[item.thought] = false;
      continue;
    }
    if (writing[item.thought]) continue;  // a loop back to a thought being written
    const Entry& e = entries[item.thought];
    std::string prefix, suffix;
    switch (item.role) {
      case Role::Top:
        prefix = action_box(e);
        suffix = status_suffix(e);
        break;
      case Role::Child:
        prefix = std::string(kind_label(e.kind)) + action_box(e);
        suffix = status_suffix(e) + " _(" + time_text(e.created_at) + ")_";
        break;
      case Role::Answer:
        prefix = "**Answer** (" + time_text(e.created_at) + "): ";
        break;
    }
    std::string inner = item.indent + "  ";
    std::string laid = lay_out(e.body, prefix, suffix, inner);
    out += item.indent + (laid.starts_with('\n') ? "-" : "- ") + laid + "\n";
    if (item.role != Role::Answer && !e.rationale.empty()) out += inner + "- *Why:* " + one_line(e.rationale) + "\n";
    if (expanded[item.thought]) continue;
    expanded[item.thought] = true;
    writing[item.thought] = true;
    stack.push_back({item.thought, item.role, {}, true});
    const auto& children = t.children[item.thought];
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back({*it, Role::Child, inner});
    const auto& answers = t.answers[item.thought];
    for (auto it = answers.rbegin(); it != answers.rend(); ++it) stack.push_back({*it, Role::Answer, inner});
  }
}

std::string heading(EntryKind kind) {
  std::string word(entry_kind_word(kind));
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return "## " + word + "s\n\n";
}

}  // namespace

std::string thought_sections(const std::vector<Entry>& entries, const std::vector<LinkView>& links) {
  Tree tree = build_tree(entries, links);
  lift_loops(tree);
  std::vector<bool> expanded(entries.size(), false), writing(entries.size(), false);
  std::string out;
  for (EntryKind kind : kSectionOrder) {
    bool any = false;
    for (size_t i = 0; i < entries.size(); ++i) {
      if (tree.owner[i] != kNone || entries[i].kind != kind) continue;
      if (!any) out += heading(kind);
      any = true;
      write_item(entries, tree, i, expanded, writing, out);
    }
    if (any) out += "\n";
  }
  return out;
}

}  // namespace mor::md
