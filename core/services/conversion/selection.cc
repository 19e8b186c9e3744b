/*
 * Decides what a conversion of one origin context may send, what is left out and why, and which
 * contexts the user has to be asked about. The Vault overload of select_material opens a read
 * transaction and hands over to the connection overload, which does the work on a Selector.
 * Standings come first; they decide which contexts are gathered as sources, and the gathered
 * thoughts then lead to the linked notebooks. The contexts those notebooks draw on get standings
 * as well, and only then is each note taken or held back. Questions collect sizes along the way
 * and are completed and sorted last.
 */
#include "core/services/conversion/selection.h"

#include <fmt/format.h>

#include <algorithm>
#include <map>
#include <set>
#include <unordered_set>

#include "core/base/text.h"
#include "core/services/conversion/render.h"
#include "core/services/proposals/notebook_tree.h"
#include "core/vault/read_tx.h"

namespace mor {

namespace {

// True also for contexts already answered, so a question stays in the result together with its
// answer. Converted, Saved and Unavailable raise no question.
bool asks_answer(Standing s) {
  return s == Standing::NeedsAnswer || s == Standing::AllowedOnce || s == Standing::Declined;
}

struct TitleAndFolder {
  std::string title;
  std::optional<std::string> folder;
};

// The LEFT JOIN keeps a context that has no folder, leaving folder empty. A context without a row
// is no error here and gives an empty title; context_rev, by contrast, fails for it.
Result<TitleAndFolder> title_and_folder(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT c.title, f.name FROM contexts c LEFT JOIN folders f ON f.id = c.folder_id "
                                    "WHERE c.id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  TitleAndFolder out;
  if (!row) return out;
  MOR_ASSIGN(out.title, stmt.text(0));
  MOR_ASSIGN(out.folder, stmt.optional_text(1));
  return out;
}

Result<int64_t> context_rev(sql::Connection& conn, std::string_view context_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT rev FROM contexts WHERE id = ?1"));
  stmt.bind(1, context_id);
  MOR_ASSIGN(bool row, stmt.step());
  if (!row) return fail(CoreError::not_found(fmt::format("context {}", context_id)));
  return stmt.integer(0);
}

// The tree, or none when the notebook has no row (load_notebook_tree's no-row error).
Result<std::optional<NotebookTree>> find_tree(sql::Connection& conn, std::string_view notebook_id) {
  auto tree = load_notebook_tree(conn, notebook_id);
  if (tree) return std::optional<NotebookTree>(std::move(*tree));
  // SQLITE_DONE means that a step found no further row, so it is turned into an empty result,
  // while every other error is passed on.
  if (tree.error().kind() == ErrorKind::Db && tree.error().sqlite_code() == SQLITE_DONE)
    return std::optional<NotebookTree>{};
  return fail(tree.error());
}

// The notebooks linked to a gathered thought, oldest first, each once.
Result<std::vector<std::string>> linked_notebooks(sql::Connection& conn, const std::vector<ScopeItem>& items) {
  // The views point into the ids held by items, which must stay unchanged while this set is in
  // use.
  std::unordered_set<std::string_view> thoughts;
  for (const ScopeItem& item : items)
    if (item.source_type == "entry") thoughts.insert(item.id);
  // The thought id is part of the DISTINCT row, so a notebook linked to three thoughts comes back
  // three times; the taken set below keeps only its first gathered match. Equal creation times are
  // ordered by id, which keeps the result stable.
  MOR_ASSIGN(auto stmt, conn.cached("SELECT DISTINCT x.id, x.created_at, l.thought_id FROM explorations x "
                                    "JOIN exploration_thought_links l ON l.exploration_id = x.id AND l.deleted_at IS NULL\n"
                                    "WHERE x.deleted_at IS NULL ORDER BY x.created_at, x.id"));
  std::vector<std::string> notebooks;
  std::unordered_set<std::string> taken;
  for (;;) {
    MOR_ASSIGN(bool row, stmt.step());
    if (!row) return notebooks;
    MOR_ASSIGN(std::string thought, stmt.text(2));
    if (!thoughts.contains(thought)) continue;
    MOR_ASSIGN(std::string id, stmt.text(0));
    if (taken.insert(id).second) notebooks.push_back(std::move(id));
  }
}

struct OwnSize {
  uint64_t items = 0;
  uint64_t chars = 0;
};

// Gathers the context into a Material of its own, so measuring it adds nothing to what will be
// sent. The branch summaries are appended to summaries_out only when the caller passes one.
Result<OwnSize> own_size(sql::Connection& conn, std::string_view context_id, const BranchChoice* branches,
                         std::vector<BranchSummary>* summaries_out) {
  Material alone;
  MOR_ASSIGN(auto summaries, collect_context_material(conn, alone, context_id, branches));
  OwnSize size{alone.items.size(), 0};
  for (const ScopeItem& item : alone.items) {
    // Rendered with kNoCap, where the size does not depend on the run's item cap.
    MOR_ASSIGN(std::string text, render_source_item(conn, item, kNoCap));
    size.chars += count_scalars(text);
  }
  if (summaries_out) summaries_out->insert(summaries_out->end(), summaries.begin(), summaries.end());
  return size;
}

// The selection's working state: standings, questions by context, counters.
struct Selector {
  sql::Connection& conn;
  const Destination& destination;
  const AnswerMap& answers;
  MaterialSelection out;
  Material material;
  // Holds the standing of each context met so far. It has to be filled before notebooks are
  // judged, because all_send counts a context missing here as not sending.
  std::unordered_map<std::string, Standing> standing;
  std::unordered_map<std::string, size_t> question_of;  // context id → position in out.questions

  // Finds the question for a context or makes it. The chosen flag counts only when the question is
  // made; later calls leave it alone. The returned reference is good only until another question
  // is added, since the vector may move its elements, which is also why question_of stores
  // positions.
  ContextQuestion& question(const std::string& context_id, bool chosen) {
    // The size before the push is the position the new question will take; if the context is
    // already known, emplace changes nothing.
    auto [at, made] = question_of.emplace(context_id, out.questions.size());
    if (made) {
      ContextQuestion q;
      q.context_id = context_id;
      if (auto a = answers.find(context_id); a != answers.end()) q.answer = a->second;
      q.chosen = chosen;
      out.questions.push_back(std::move(q));
    }
    return out.questions[at->second];
  }

  // An empty set gives true, so a note or title that draws on no context is not held back.
  bool all_send(const std::set<std::string>& contexts) const {
    return std::ranges::all_of(contexts, [&](const std::string& c) {
      auto s = standing.find(c);
      return s != standing.end() && standing_sends(s->second);
    });
  }
  bool any_unavailable(const std::set<std::string>& contexts) const {
    return std::ranges::any_of(contexts, [&](const std::string& c) {
      auto s = standing.find(c);
      return s != standing.end() && s->second == Standing::Unavailable;
    });
  }
};

}  // namespace

AnswerMap answer_map(const std::vector<ContextAnswerInput>& answers) {
  AnswerMap map;
  // The last answer wins when a context is listed twice: AllowedOnce followed by a refusal counts
  // as the refusal.
  for (const ContextAnswerInput& a : answers) map.insert_or_assign(a.context_id, a.answer);
  return map;
}

// The order of the tests is the rule: an archived or deleted context is Unavailable whatever was
// granted or answered, and saved access outranks an answer for this run. With access enabled but
// not granted, the answer decides, and without one the result is NeedsAnswer. Converted is never
// returned; select_material gives it to the origin itself.
Result<Standing> context_standing(sql::Connection& conn, std::string_view context_id, const Destination& destination,
                                  const AnswerMap& answers) {
  MOR_ASSIGN(ContextAiAccess access, context_ai_access(conn, context_id, destination));
  if (access.deleted || access.archived) return Standing::Unavailable;
  if (access.enabled && access.granted) return Standing::Saved;
  if (auto a = answers.find(std::string(context_id)); a != answers.end())
    return a->second == ContextAnswer::AllowedOnce ? Standing::AllowedOnce : Standing::Declined;
  return Standing::NeedsAnswer;
}

Result<bool> notebook_exists(sql::Connection& conn, std::string_view notebook_id) {
  MOR_ASSIGN(auto stmt, conn.cached("SELECT EXISTS (SELECT 1 FROM explorations WHERE id = ?1 AND deleted_at IS NULL)"));
  stmt.bind(1, notebook_id);
  // SELECT EXISTS yields a row in either case, so only a failure of the step matters. A notebook
  // marked deleted counts as missing.
  MOR_TRY(stmt.step());
  return stmt.flag(0);
}

// Makes many separate queries that must agree with each other, so the connection should be inside
// one read transaction, as the Vault overload arranges. The first failure ends the selection
// without a partial result.
Result<MaterialSelection> select_material(sql::Connection& conn, std::string_view origin_id,
                                          const Destination& destination, const ConversionOptions& options,
                                          const AnswerMap& answers) {
  // The origin must be open to this destination before anything is read from it; its standing is
  // then set without asking context_standing.
  MOR_TRY(require_context_ai_on(conn, origin_id, destination));
  Selector s{conn, destination, answers, {}, {}, {}, {}};
  MOR_ASSIGN(s.out.context, load_context(conn, origin_id));
  const std::string origin(origin_id);

  // Contexts: the origin, then the chosen further ones, each once.
  s.standing.emplace(origin, Standing::Converted);
  s.out.contexts.push_back({origin, s.out.context.title, Standing::Converted});
  std::vector<std::string> chosen;
  for (const std::string& id : options.extra_contexts) {
    // Skips repeats and also the origin, which already has a standing.
    if (s.standing.contains(id)) continue;
    // Called only for its error; the loaded context is not kept.
    MOR_TRY(load_context(conn, id));
    MOR_ASSIGN(Standing standing, context_standing(conn, id, destination, answers));
    s.standing.emplace(id, standing);
    MOR_ASSIGN(TitleAndFolder named, title_and_folder(conn, id));
    s.out.contexts.push_back({id, named.title, standing});
    chosen.push_back(id);
  }
  // The origin is always the first source, followed by the chosen contexts that may send, in the
  // order they were given. The loops below rely on index 0 being the origin.
  s.out.sources.push_back(origin);
  for (const std::string& id : chosen)
    if (standing_sends(s.standing[id])) s.out.sources.push_back(id);
  for (const std::string& id : chosen) {
    Standing standing = s.standing[id];
    if (standing_sends(standing)) continue;
    add_left_out(s.material.left_out, "a chosen context",
                 standing == Standing::Unavailable ? "it is archived or deleted" : "it is not allowed for this run", 1);
  }

  // Context items, one line each in the context unit.
  for (size_t i = 0; i < s.out.sources.size(); ++i) {
    const std::string& id = s.out.sources[i];
    MOR_ASSIGN(int64_t rev, context_rev(conn, id));
    s.out.context_unit.lines.emplace_back(ItemLine{s.material.items.size(), 0, false, false});
    s.material.items.push_back({"c" + std::to_string(i + 1), "context", id, rev, {id}, "", false, false});
  }

  BranchChoice branch_set(options.branches.begin(), options.branches.end());
  // No chosen branches is passed on as a null pointer rather than as an empty set.
  const BranchChoice* branches = branch_set.empty() ? nullptr : &branch_set;
  MOR_ASSIGN(s.out.branches, collect_context_material(conn, s.material, origin, branches));
  // Starts at 1 because the origin was gathered just above without a heading; each further source
  // gets a heading unit before its own material.
  for (size_t i = 1; i < s.out.sources.size(); ++i) {
    const std::string& id = s.out.sources[i];
    MOR_ASSIGN(TitleAndFolder named, title_and_folder(conn, id));
    s.material.units.push_back({{HeadingLine{"From the context “" + named.title + "”"}}, std::nullopt, false});
    MOR_ASSIGN(auto summaries, collect_context_material(conn, s.material, id, branches));
    s.out.branches.insert(s.out.branches.end(), summaries.begin(), summaries.end());
  }

  // Each chosen context that needs or has an answer, measured alone.
  std::unordered_map<std::string, OwnSize> own;
  for (const std::string& id : chosen) {
    Standing standing = s.standing[id];
    if (!asks_answer(standing)) continue;
    bool left_out = standing != Standing::AllowedOnce;
    // NeedsAnswer and Declined contexts hand over the branch list, so their summaries are shown
    // too; for AllowedOnce the pointer is null, which avoids adding its summaries a second time.
    MOR_ASSIGN(OwnSize size, own_size(conn, id, branches, left_out ? &s.out.branches : nullptr));
    own.emplace(id, size);
  }

  // Notebooks: linked to a gathered thought, then the inputs; never the one being updated.
  MOR_ASSIGN(std::vector<std::string> listed, linked_notebooks(conn, s.material.items));
  for (const std::string& id : options.input_notebooks) {
    MOR_ASSIGN(bool exists, notebook_exists(conn, id));
    if (!exists) return fail(CoreError::not_found(fmt::format("notebook {}", id)));
    // An input notebook that is already linked keeps its earlier place and is not listed twice.
    if (std::ranges::find(listed, id) == listed.end()) listed.push_back(id);
  }
  if (options.notebook_id) {
    MOR_ASSIGN(bool exists, notebook_exists(conn, *options.notebook_id));
    if (!exists) return fail(CoreError::not_found(fmt::format("notebook {}", *options.notebook_id)));
    // The notebook being updated is handled on its own through target_tree, even if it is also
    // linked or given as an input.
    std::erase(listed, *options.notebook_id);
  }
  std::unordered_set<std::string> excluded(options.excluded_notebooks.begin(), options.excluded_notebooks.end());

  std::optional<NotebookTree> target_tree;
  if (options.notebook_id) {
    MOR_ASSIGN(target_tree, find_tree(conn, *options.notebook_id));
  }
  std::vector<NotebookTree> trees;
  for (const std::string& id : listed) {
    MOR_ASSIGN(auto tree, find_tree(conn, id));
    if (tree) trees.push_back(std::move(*tree));
  }

  // The contexts notebooks draw on decide only whether their notes may be sent.
  std::set<std::string> drawn_on;
  // Takes in the contexts of the notebook itself, which decide about its title, and those of every
  // note, which decide note by note.
  auto draw_from = [&](const NotebookTree& tree) {
    drawn_on.insert(tree.contexts.begin(), tree.contexts.end());
    for (const TreeNote& note : tree.notes) drawn_on.insert(note.source_contexts.begin(), note.source_contexts.end());
  };
  for (const NotebookTree& tree : trees)
    if (!excluded.contains(tree.id)) draw_from(tree);
  if (target_tree) draw_from(*target_tree);
  for (const std::string& id : drawn_on) {
    if (s.standing.contains(id)) continue;
    MOR_ASSIGN(Standing standing, context_standing(conn, id, destination, answers));
    s.standing.emplace(id, standing);
    MOR_ASSIGN(TitleAndFolder named, title_and_folder(conn, id));
    s.out.contexts.push_back({id, named.title, standing});
  }

  // Must come before the notebooks are taken: a notebook may draw on the same context, and its
  // question would then be made with chosen set to false.
  for (const std::string& id : chosen)
    if (asks_answer(s.standing[id])) s.question(id, true);

  int64_t unticked = 0;
  int64_t held_unavailable = 0;
  int64_t held_not_allowed = 0;
  // Judges one notebook: adds its sizes to the questions, turns the notes that may be sent into
  // items, and records the notebook whether or not any note passed. Exclusion does not apply to
  // the target.
  auto take_notebook = [&](const NotebookTree& tree, bool is_target) {
    bool is_excluded = !is_target && excluded.contains(tree.id);
    bool title_allowed = false;
    if (!is_excluded) {
      title_allowed = s.all_send(tree.contexts);
      for (const std::string& c : tree.contexts) {
        // Each of these contexts got a standing through draw_from, so the lookup does not insert a
        // default one.
        if (!asks_answer(s.standing[c])) continue;
        ContextQuestion& q = s.question(c, false);
        // The title counts as one item of its own for each asked context of the notebook; notes
        // are added further down.
        q.items += 1;
        q.chars += count_scalars(tree.title);
        int64_t carrying = std::ranges::count_if(
            tree.notes, [&](const TreeNote& note) { return note.source_contexts.contains(c); });
        q.notebooks.push_back({tree.id, tree.title, carrying});
      }
    }
    Unit unit{{NotebookLine{tree.id, title_allowed, is_target}}, std::nullopt, is_target};
    int64_t included = 0;
    for (const TreeNote& note : tree.notes) {
      if (is_excluded) {
        ++unticked;
        continue;
      }
      // Sizes are added before the note is judged, so a question also shows what is being held
      // back. A note drawn from two asked contexts counts in full for both: a title of 10 and a
      // body of 90 add 100 to each, so the questions must not be summed up as a total.
      for (const std::string& c : note.source_contexts) {
        auto q = s.question_of.find(c);
        if (q == s.question_of.end()) continue;
        s.out.questions[q->second].items += 1;
        s.out.questions[q->second].chars += count_scalars(note.title) + count_scalars(note.body);
      }
      if (!s.all_send(note.source_contexts)) {
        // Each held note is counted once, and an unavailable context outweighs a missing
        // permission: a note from one Unavailable and one Declined context goes to
        // held_unavailable.
        ++(s.any_unavailable(note.source_contexts) ? held_unavailable : held_not_allowed);
        continue;
      }
      ++s.material.notes;
      ++included;
      unit.lines.emplace_back(ItemLine{s.material.items.size(), note.depth, false, false});
      // The counter was raised just above, so the tag has the new number, and numbering runs on
      // from one notebook to the next.
      s.material.items.push_back({"n" + std::to_string(s.material.notes), "exploration_note", note.id, note.rev,
                                  {note.source_contexts.begin(), note.source_contexts.end()}, "", false, is_target});
    }
    // A notebook with no sendable note gets no unit, so its title line is not sent either, even
    // where the title is allowed.
    if (included > 0) s.material.units.push_back(std::move(unit));
    std::vector<std::string> contexts(tree.contexts.begin(), tree.contexts.end());
    if (is_target) {
      // The authorship counts cover every note of the target, held back or not, and add up to its
      // number of notes; only included depends on the standings.
      UpdateTarget t{tree.id, tree.title, static_cast<int64_t>(tree.notes.size()), 0, 0, 0, included, contexts};
      for (const TreeNote& note : tree.notes) {
        if (note.written_by == WrittenBy::Generated) ++t.untouched;
        else if (note.written_by == WrittenBy::Edited) ++t.edited;
        else ++t.yours;
      }
      s.out.target = std::move(t);
    } else {
      s.out.notebooks.push_back({tree.id, tree.title, static_cast<int64_t>(tree.notes.size()), included,
                                 included > 0 && title_allowed, is_excluded, std::move(contexts)});
    }
  };
  for (const NotebookTree& tree : trees) take_notebook(tree, false);
  // The target goes last, so its notes get the highest numbers and its unit closes the list.
  if (target_tree) take_notebook(*target_tree, true);

  add_left_out(s.material.left_out, "notebook notes", "you unticked their notebook", unticked);
  add_left_out(s.material.left_out, "notebook notes", "they carry material from a context that is archived or deleted",
               held_unavailable);
  add_left_out(s.material.left_out, "notebook notes", "they carry material from a context not allowed for this run",
               held_not_allowed);

  for (ContextQuestion& q : s.out.questions) {
    MOR_ASSIGN(TitleAndFolder named, title_and_folder(conn, q.context_id));
    q.title = std::move(named.title);
    q.folder = std::move(named.folder);
    if (q.chosen) {
      auto size = own.find(q.context_id);
      // A chosen context counts itself as one item plus what own_size found: 4 gathered items add
      // 5. This comes on top of what notebooks carrying its material already added.
      q.items += 1 + (size == own.end() ? 0 : size->second.items);
      if (size != own.end()) q.chars += size->second.chars;
    }
    // Four characters to a token, rounded up: 8 give 2, 9 give 3, and 0 stays 0.
    q.estimated_tokens = (q.chars + 3) / 4;
  }
  // Chosen contexts come first, then titles in order, with the id deciding between equal titles.
  // Sorting makes the positions in question_of stale, so s.question must not be used after this.
  std::ranges::sort(s.out.questions, [](const ContextQuestion& a, const ContextQuestion& b) {
    if (a.chosen != b.chosen) return a.chosen;
    if (a.title != b.title) return a.title < b.title;
    return a.context_id < b.context_id;
  });

  s.out.items = std::move(s.material.items);
  s.out.units = std::move(s.material.units);
  s.out.left_out = std::move(s.material.left_out);
  s.out.thoughts = s.material.thoughts;
  s.out.answers = s.material.answers;
  s.out.notes = s.material.notes;
  s.out.references = s.material.references;
  // s.out is a member, not a local variable, so without std::move the whole selection would be
  // copied.
  return std::move(s.out);
}

Result<MaterialSelection> select_material(const Vault& vault, std::string_view origin_id,
                                          const Destination& destination, const ConversionOptions& options) {
  AnswerMap answers = answer_map(options.answers);
  // All queries run in one read transaction and so see the same state of the vault. The callback
  // refers to the local answers, which live until the call returns.
  return with_read_tx(*vault.shared, [&](sql::Connection& conn) {
    return select_material(conn, origin_id, destination, options, answers);
  });
}

}  // namespace mor
