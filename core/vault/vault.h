// The vault handle: one SQLite database (vault folder / moraine.db) with its
// attachment and thumbnail stores. Every copy of a handle shares one
// VaultShared: a read-only reader and the writer, each behind its own mutex,
// the device id, the clock override and the closing flag. Reads lock the
// reader; every write holds the writer from BEGIN IMMEDIATE to COMMIT.
#pragma once

#include <atomic>
#include <functional>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/actor.h"
#include "core/changes/change_batch.h"
#include "embed/embedder.h"
#include "core/sql/connection.h"

namespace mor {

// Told about every committed write that recorded a change; may run on any thread.
using ChangeCallback = std::function<void(const ChangeBatch&)>;

struct VaultShared {
  VaultShared(sql::Connection writer_connection, std::string device) noexcept
      : writer(std::move(writer_connection)), device_id(std::move(device)) {}

  std::mutex reader_mutex;
  std::optional<sql::Connection> reader;
  std::mutex writer_mutex;
  sql::Connection writer;
  std::string device_id;
  std::optional<std::filesystem::path> database_path;
  // When not 0, writes take their time from here instead of the system clock.
  std::atomic<int64_t> clock_override{0};
  // Set once by close_vault, under the writer's lock; every later write is refused.
  std::atomic<bool> closing{false};
  // The pages' emitter, then the listeners in the order added; the locks are held only to copy.
  std::shared_mutex sink_lock;
  std::shared_ptr<const ChangeCallback> change_sink;
  std::shared_mutex listeners_lock;
  std::vector<std::shared_ptr<const ChangeCallback>> change_listeners;
};

struct ChunkMatrixHolder;

// The loaded search model, once the Knowledge index has put it here, and its
// chunk vectors held in memory once a search has loaded them
// (core/services/knowledge_search/chunk_matrix.h).
struct EmbedderSlot {
  std::mutex mutex;
  std::shared_ptr<const embed::Embedder> embedder;
  std::shared_ptr<ChunkMatrixHolder> vectors;  // made on first use, under `mutex`
};

struct Vault {
  std::filesystem::path attachments_folder;
  std::filesystem::path thumbnails_folder;
  std::filesystem::path vault_folder;
  Actor actor;
  std::shared_ptr<VaultShared> shared;
  std::shared_ptr<EmbedderSlot> embedder_slot;
};

inline constexpr std::string_view kClosingText = "Moraine is closing and is not saving anything new";

// Opens (creating when needed), makes the safety copy before an upgrade, and migrates.
Result<Vault> open_vault(const std::filesystem::path& vault_folder, std::string_view device_id);
// Closes the vault for writing and checkpoints the WAL; never fails.
void close_vault(VaultShared& shared);
// A handle that writes as another actor over the same shared state.
Vault with_actor(const Vault& vault, Actor actor);

Result<std::optional<std::string>> get_app_meta(VaultShared& shared, std::string_view key);
// The same inside a read of several statements.
Result<std::optional<std::string>> read_app_meta(sql::Connection& conn, std::string_view key);
Status set_app_meta(const Vault& vault, std::string_view key, std::string_view value);

namespace detail {
template <class T>
inline constexpr bool kIsResult = false;
template <class T>
inline constexpr bool kIsResult<std::expected<T, CoreError>> = true;

// Runs `read` in one read transaction, so all its statements see one snapshot.
template <class F>
auto in_read_transaction(sql::Connection& conn, F& read) -> std::invoke_result_t<F&, sql::Connection&> {
  if (conn.in_transaction()) return read(conn);
  auto tx = sql::Transaction::begin(conn, "BEGIN DEFERRED");
  // A read that cannot fail as a value runs on regardless; its statements report their own trouble.
  if constexpr (kIsResult<std::invoke_result_t<F&, sql::Connection&>>)
    if (!tx) return fail(tx.error());
  return read(conn);  // the transaction ends as `tx` goes: a read has nothing to commit
}
}  // namespace detail

// Runs `read` on the reader (the writer when there is none) under its lock, in
// one read transaction.
template <class F>
auto with_reader(VaultShared& shared, F&& read) {
  if (shared.reader) {
    std::lock_guard lock(shared.reader_mutex);
    return detail::in_read_transaction(*shared.reader, read);
  }
  std::lock_guard lock(shared.writer_mutex);
  return detail::in_read_transaction(shared.writer, read);
}

}  // namespace mor
