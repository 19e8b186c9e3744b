// The export folder, written by export_vault into the target folder:
//
//   moraine-export/
//     README.md                     index: one line per context, the capture count, the notebooks
//     contexts/<slug>.md            one per context: live ones (latest worked on first), then archived
//     attachments/<sha8>-<title>    attached files that a context's references link to
//     captures.md                   every live capture, starred first, then newest first
//     audio/<sha12>.<ogg|webm>      voice recordings that captures.md links to
//     notebooks/<NN>-<slug>/        one per live notebook, in creation order
//       about.md                    its linked thoughts, its notes as a nested list, their sources
//       <01.02>-<slug>.md           one per note, its text exactly as stored
//
// export_markdown picks the target: <parent of the vault folder>/exports/<stamp>
// (with -2, -3, ... for a second export in the same second). Nothing in the
// vault records an export; it reads through the subsystems' read operations,
// each taking the read connection for its own duration only.
#include "core/services/export/export_vault.h"

#include <sys/stat.h>

#include <cerrno>

#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "core/base/clock.h"
#include "core/base/text.h"
#include "core/services/archive/load_archive.h"
#include "core/services/contexts/context_lists.h"
#include "core/services/export/export_captures.h"
#include "core/services/export/export_context.h"
#include "core/services/export/export_escape.h"
#include "core/services/export/export_files.h"
#include "core/services/export/export_notebooks.h"
#include "core/services/export/export_run.h"
#include "core/services/export/export_text.h"
#include "core/services/folders/folder_tree.h"

namespace mor {

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxFolderNames = 65;

std::unordered_map<std::string, std::string> folder_paths(const FolderTree& tree) {
  std::unordered_map<std::string, std::string> out;
  for (const auto& [id, node] : tree) {
    std::vector<const std::string*> names{&node.name};
    const FolderNode* at = &node;
    while (names.size() < kMaxFolderNames && at->parent_id) {
      auto parent = tree.find(*at->parent_id);
      if (parent == tree.end()) break;
      at = &parent->second;
      names.push_back(&at->name);
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) path += (path.empty() ? "" : " / ") + **it;
    out.emplace(id, std::move(path));
  }
  return out;
}

// Reads the notebooks on one hold of the read connection and numbers their folders.
Status read_notebooks(md::ExportRun& run) {
  MOR_TRY(with_reader(*run.vault.shared, [&](sql::Connection& conn) -> Status {
    std::vector<std::string> ids;
    {
      MOR_ASSIGN(auto stmt, conn.cached("SELECT id FROM explorations WHERE deleted_at IS NULL ORDER BY created_at, id"));
      for (;;) {
        MOR_ASSIGN(bool row, stmt.step());
        if (!row) break;
        MOR_ASSIGN(std::string id, stmt.text(0));
        ids.push_back(std::move(id));
      }
    }
    NotebookIds walk(std::move(ids));
    for (;;) {
      MOR_ASSIGN(auto book, next_export_notebook(walk, conn));
      if (!book) return {};
      run.notebooks.push_back(std::move(*book));
    }
  }));
  for (size_t i = 0; i < run.notebooks.size(); ++i) {
    const NotebookDetail& book = run.notebooks[i];
    run.notebook_folders.push_back(md::notebook_folder_name(static_cast<int64_t>(i + 1), book.title));
    for (size_t t = 0; t < book.thoughts.size(); ++t) run.linked_thoughts[book.thoughts[t].context_id].push_back({i, t});
  }
  return {};
}

std::string valid_text(const fs::path& path) {
  std::string out;
  for (char32_t c : utf8_decode(path.string())) out += utf8_encode(c);
  return out;
}

}  // namespace

fs::path exports_folder_of(const Vault& vault) {
  fs::path folder = fs::absolute(vault.vault_folder).lexically_normal();
  if (!folder.has_filename()) folder = folder.parent_path();
  return folder.has_parent_path() && folder.parent_path() != folder ? folder.parent_path() / "exports"
                                                                    : folder / "exports";
}

Result<fs::path> claim_export_target(const fs::path& exports_folder, std::string_view stamp) {
  MOR_TRY(md::make_folders(exports_folder));
  for (int n = 1;; ++n) {
    fs::path target = exports_folder / (n == 1 ? std::string(stamp) : std::string(stamp) + "-" + std::to_string(n));
    std::error_code ec;
    // mkdir is the claim: it fails for a name another export already made.
    if (::mkdir(target.c_str(), 0700) == 0) return target;
    if (errno != EEXIST) return fail(CoreError::io(std::error_code(errno, std::generic_category())));
  }
}

Result<std::string> export_vault(const Vault& vault, const fs::path& target, const ExportOptions& options) {
  md::ExportRun run{vault, target / "moraine-export"};
  MOR_TRY(md::make_folders(run.root / "contexts"));

  MOR_ASSIGN(auto live, list_context_summaries(vault, std::nullopt));
  MOR_ASSIGN(ArchiveListing archive, load_archive(vault));
  std::vector<std::string> context_ids;
  for (const auto& s : live) context_ids.push_back(s.id);
  for (const auto& s : archive.contexts) context_ids.push_back(s.id);

  MOR_ASSIGN(FolderTree tree, with_reader(*vault.shared, [](sql::Connection& conn) { return load_folder_tree(conn); }));
  run.folder_paths = folder_paths(tree);

  std::string readme = "# Moraine export\n\n";
  MOR_TRY(read_notebooks(run));

  for (const std::string& id : context_ids) {
    MOR_ASSIGN(std::string line, md::write_context_file(run, id));
    readme += line;
  }

  MOR_ASSIGN(int64_t captures, md::write_captures(run, options.capture_page));
  readme += "\n[All captures](captures.md) (" + std::to_string(captures) + " total)\n";

  MOR_TRY(md::write_notebooks(run));
  if (!run.notebooks.empty()) {
    readme += "\n## Notebooks\n\n";
    for (size_t i = 0; i < run.notebooks.size(); ++i)
      readme += "- [" + md::link_text(run.notebooks[i].title) + "](notebooks/" +
                md::percent_encode(run.notebook_folders[i]) + "/about.md)\n";
  }

  MOR_TRY(md::write_file(run.root / "README.md", readme));
  return valid_text(run.root);
}

Result<std::string> export_markdown(const Vault& vault, const RevealFn& reveal) {
  MOR_ASSIGN(fs::path target, claim_export_target(exports_folder_of(vault), format_stamp(now_ms())));
  MOR_ASSIGN(std::string root, export_vault(vault, target));
  const char* data_dir = std::getenv("MOR_DATA_DIR");
  if ((!data_dir || !*data_dir) && reveal) (void)reveal(target / "moraine-export" / "README.md");
  return root;
}

}  // namespace mor
