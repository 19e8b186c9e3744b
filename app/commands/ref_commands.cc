// The reference and attachment commands: opening links and references,
// thumbnails, attaching files and pasted images, removing references, and the
// raw bytes of stored files.
#include <sys/stat.h>

#include "app/commands/command_table.h"
#include "app/commands/shell_services.h"
#include "app/fs/opened_copy.h"
#include "app/platform/instance_lock.h"
#include "app/platform/opener.h"
#include "app/state/app_state.h"
#include "core/base/outside_text.h"
#include "core/base/text.h"
#include "core/blobs/blob_store.h"
#include "core/media/thumbnail.h"
#include "core/records/ref_json.h"
#include "core/services/refs/ref_operations.h"
#include "core/services/vault_operations.h"

namespace mor::app {

namespace {

// 64 × 1024 × 1024 bytes. blob_put refuses only what is larger, and its message states the limit
// in words, so change both together.
constexpr size_t kLargestPut = 67'108'864;

// For errors from the core services; refusals that arise in this layer are built with shell_error
// instead.
Outcome failed(const CoreError& error) { return reject(core_error_to_command_error(error)); }

Result<Ref> live_ref(AppState& state, std::string_view id) {
  return with_reader(*state.vault.shared, [&](sql::Connection& conn) { return get_ref(conn, id); });
}

// The final component of the path as given; none for a path ending in "/", "." or "..".
// Control characters in a file's name cannot be shown: each becomes U+FFFD.
std::string attachment_title(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  if (name.empty() || name == "." || name == "..") return "attachment";
  std::string shown;
  // Goes by code point, not by byte, so a name in any script stays whole: a tab in "a\tb.txt"
  // shows as U+FFFD between a and b. Only the title changes; the path itself is passed on
  // separately, as given.
  for (char32_t ch : utf8_decode(name)) shown += utf8_encode(is_control(ch) ? U'\uFFFD' : ch);
  return shown;
}

Outcome open_external(const CommandContext& c) {
  MOR_ASSIGN(std::string url, c.required<std::string>("url"));
  std::string lower = url;
  for (char& ch : lower)
    if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
  if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:"))
    return reject(shell_error("Only http, https and mailto links can be opened"));
  auto shell = c.shell();
  if (!shell) return reject(shell_error("Could not open the link: there is no desktop here"));
  auto opened = shell->open_link(url);
  if (!opened) return reject(shell_error("Could not open the link: " + opened.error()));
  return OrderedJson(nullptr);
}

// Works out a target path by the kind of reference, then hands it to the desktop. A file reference
// is opened where it lies, an attachment through a copy written for the purpose, and other kinds
// are refused.
Outcome ref_open(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string id, c.required<std::string>("id"));
  auto ref = live_ref(*state, id);
  if (!ref) return failed(ref.error());
  std::filesystem::path target;
  if (ref->kind == RefKind::File) {
    target = ref->locator;
  } else if (ref->kind == RefKind::Attachment) {
    // The copies go to a `run` folder beside the vault folder, not inside it, unless
    // runtime_folder picks another place. The stored file is found by its locator; the title goes
    // along for the copy.
    const auto runtime = runtime_folder(state->vault.vault_folder.parent_path() / "run");
    auto copy = write_opened_copy(runtime, ref->id, ref->title, state->vault.attachments_folder, ref->locator);
    if (!copy) return failed(copy.error());
    target = *copy;
  } else {
    return failed(CoreError::invalid("this reference is not a file"));
  }
  auto shell = c.shell();
  if (!shell) return reject(shell_error("Could not open the file: there is no desktop here"));
  auto opened = shell->open_path(target);
  if (!opened) return reject(shell_error("Could not open the file: " + opened.error()));
  return OrderedJson(nullptr);
}

// Empty bytes mean there is no thumbnail to show: the reference is no attachment, its type is
// unknown or unsuitable, or the image cannot be read or decoded. An error is kept for a failed
// lookup or a failed write.
Outcome ref_thumbnail(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string id, c.required<std::string>("id"));
  auto ref = live_ref(*state, id);
  if (!ref) return failed(ref.error());
  if (ref->kind != RefKind::Attachment || !ref->mime || !is_thumbnail_mime(*ref->mime)) return RawBytes{};
  // Thumbnails are kept under the locator, the same key as the stored file, so references to the
  // same content share one. A kept one ends the call here, without reading the full image.
  if (auto kept = read_thumbnail(state->vault.thumbnails_folder, ref->locator)) return RawBytes{std::move(*kept)};
  auto image = read_blob_checked(state->vault.attachments_folder, ref->locator);
  if (!image) return RawBytes{};
  auto thumb = make_thumbnail(*image);
  if (!thumb) return RawBytes{};
  if (auto written = write_thumbnail(state->vault.thumbnails_folder, ref->locator, thumb->jpeg); !written)
    return failed(written.error());
  // Sizes are filled in only where the reference has none, which spares a write whenever they are
  // already known.
  if (!ref->width) {
    auto sized = store_ref_image_sizes(state->vault, ref->id, thumb->width, thumb->height, thumb->thumb_w, thumb->thumb_h);
    if (!sized) return failed(sized.error());
  }
  // Moves the JPEG out, so it has to come after write_thumbnail has used it.
  return RawBytes{std::move(thumb->jpeg)};
}

Outcome ref_add_attachments(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
  MOR_ASSIGN(auto paths, c.required<std::vector<std::string>>("paths"));
  // May be null when there is no desktop; then each path is refused in the loop, and an empty list
  // still answers with an empty array.
  auto shell = c.shell();
  OrderedJson made = OrderedJson::array();
  for (const std::string& path : paths) {
    // Only what the user chose or dropped in this run is read; anything else is refused unread.
    if (!shell || !shell->path_grants().granted(path))
      return failed(CoreError::invalid("“" + named_value(path) +
                                       "” was not chosen in the file dialog or dropped on the window"));
    // The title is cleaned for display, while the path stays byte for byte the one that was
    // granted.
    auto ref = add_file_reference(state->vault, context_id, attachment_title(path), path, "");
    if (!ref) return failed(ref.error());
    made.push_back(serialize_ref(*ref));
  }
  return made;
}

// Attaches bytes that blob_put stored earlier, named by the sha256 it answered with.
Outcome ref_attach_blob(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string context_id, c.required<std::string>("context_id"));
  MOR_ASSIGN(std::string sha256, c.required<std::string>("sha256"));
  MOR_ASSIGN(std::string name, c.required<std::string>("name"));
  auto bytes = read_blob_checked(state->vault.attachments_folder, sha256);
  // Whatever the reason the read failed, the caller hears that the stored file was not found;
  // blob_get passes on the read's own error.
  if (!bytes) return failed(not_found_named("stored file", sha256));
  std::string title(trim_white_space(name));
  // A name of nothing but white space is empty after trimming and gets the same fallback title as
  // attachment_title uses.
  if (title.empty()) title = "attachment";
  return answer(add_reference(state->vault, context_id, title, *bytes, ""), serialize_ref);
}

Outcome blob_put(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  // The bytes are the whole payload, not a named argument, so a call that sends anything else
  // gives a null pointer here and is refused.
  const auto* raw = std::get_if<RawBytes>(&c.payload());
  if (!raw) return reject(shell_error("expected raw bytes"));
  if (raw->bytes.size() > kLargestPut) return reject(shell_error("That recording is too large (64 MB limit)"));
  // The answered sha256 is the key that blob_get and ref_attach_blob take.
  return answer(store_blob(state->vault.attachments_folder, raw->bytes), [](const StoredBlob& stored) {
    OrderedJson j = OrderedJson::object();
    j["sha256"] = stored.sha256;
    j["size"] = stored.size;
    return j;
  });
}

Outcome blob_get(const CommandContext& c) {
  MOR_ASSIGN(auto state, c.app_state());
  MOR_ASSIGN(std::string sha256, c.required<std::string>("sha256"));
  auto bytes = read_blob_checked(state->vault.attachments_folder, sha256);
  if (!bytes) return failed(bytes.error());
  return RawBytes{std::move(*bytes)};
}

}  // namespace

// open_external is the one handler here that never asks for the app state, so it does not depend
// on an open vault.
void register_ref_commands(CommandTable& t) {
  t.add("open_external", open_external);
  t.add("ref_open", ref_open);
  t.add("ref_thumbnail", ref_thumbnail);
  t.add("ref_add_attachments", ref_add_attachments);
  t.add("ref_attach_blob", ref_attach_blob);
  t.add("ref_delete", [](const CommandContext& c) -> Outcome {
    MOR_ASSIGN(auto state, c.app_state());
    MOR_ASSIGN(std::string id, c.required<std::string>("id"));
    return answer_null(delete_reference(state->vault, id));
  });
  t.add("blob_put", blob_put);
  t.add("blob_get", blob_get);
}

}  // namespace mor::app
