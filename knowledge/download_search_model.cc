/*
 * Brings the model files into the model folder one after another: each is fetched beside its
 * target, hashed, then renamed into place. begin_model_download claims the Downloading state under
 * the state mutex and has to come before download_search_model, which blocks until it leaves the
 * state Failed or Missing. Loading the model is left to the index, woken after a success.
 */
#include "knowledge/download_search_model.h"

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <thread>
#include <vector>

#include "core/base/hash.h"
#include "core/base/private_files.h"
#include "core/vault/embedder_slot.h"
#include "knowledge/download_address.h"
#include "knowledge/http_reason.h"
#include "knowledge/model_http_client.h"

namespace mor {

namespace fs = std::filesystem;

namespace {

constexpr size_t kHashReadSize = 1 << 20;

std::string not_expected(const DownloadFile& file) {
  return file.name + " is not the file that was expected, so it was not kept";
}

// The file's digest as 64 lower-case hex digits, read in 1 MiB pieces.
std::expected<std::string, std::string> file_sha256(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::unexpected(std::generic_category().message(errno));
  Sha256 hash;
  std::vector<char> buffer(kHashReadSize);
  while (true) {
    // A short read means the end of the file or an error; ferror tells them apart after the loop.
    size_t n = std::fread(buffer.data(), 1, buffer.size(), f);
    if (n > 0) hash.update(buffer.data(), n);
    if (n < buffer.size()) break;
  }
  bool failed = std::ferror(f) != 0;
  // Saved first, because fclose may change errno.
  int read_errno = errno;
  std::fclose(f);
  if (failed) return std::unexpected(std::generic_category().message(read_errno));
  auto digest = hash.finish();
  return to_hex(digest.data(), digest.size());
}

// A file of the right size that is the file expected is kept as it is.
bool already_in_place(const fs::path& path, const DownloadFile& file) {
  std::error_code ec;
  // The size is compared first, so a file of another length is turned down without being hashed.
  if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) != file.size || ec) return false;
  auto digest = file_sha256(path);
  return digest && *digest == file.sha256;
}

// Fetches, checks and places one file, or gives the failure's message.
std::optional<std::string> fetch_one(KnowledgeIndexer& indexer, ModelHttpClient& client, const DownloadFile& file) {
  const fs::path target = indexer.model_folder / file.name;
  // The part file lies in the target's own folder, so the rename below stays within one file
  // system and readers never see a half-written file under the final name.
  const fs::path part = indexer.model_folder / (file.name + ".part");
  std::string url = download_address(indexer.download_base, file.name);
  FetchResult got = client.fetch(url, part, file.size, indexer.downloaded);
  std::error_code ignored;
  switch (got.end) {
    case FetchEnd::Done: break;
    case FetchEnd::Unreachable:
      return "cannot reach " + std::string(kModelHubHost) + ". Check the connection and try again.";
    case FetchEnd::Refused:
      return "the download of " + file.name + " was refused (" + http_status_text(got.status) + ")";
    // The part file stays behind here, unlike after a body that is too long or has the wrong
    // digest.
    case FetchEnd::Interrupted: return "the download was interrupted. Try again.";
    case FetchEnd::TooLong:
      fs::remove(part, ignored);
      return not_expected(file);
    case FetchEnd::FileError: return got.error;
  }
  auto digest = file_sha256(part);
  if (!digest) return digest.error();
  if (*digest != file.sha256) {
    fs::remove(part, ignored);
    return not_expected(file);
  }
  std::error_code ec;
  fs::rename(part, target, ec);
  if (ec) return ec.message();
  return std::nullopt;
}

// Stops at the first failure. Files placed before it stay, and the next run finds them by size and
// digest instead of fetching them again.
std::optional<std::string> download_all(KnowledgeIndexer& indexer) {
  if (auto made = create_private_folders(indexer.model_folder); !made)
    return "cannot make the model folder: " + made.error().io_code().message();
  auto client = ModelHttpClient::make(indexer.download_base.has_value());
  if (!client) return client.error();
  for (const auto& file : indexer.download_files) {
    if (already_in_place(indexer.model_folder / file.name, file)) {
      // A skipped file counts in full, so the progress still ends at the sum of all sizes.
      indexer.downloaded += file.size;
      continue;
    }
    if (auto failure = fetch_one(indexer, *client, file)) return failure;
  }
  return std::nullopt;
}

}  // namespace

DownloadStart begin_model_download(KnowledgeIndexer& indexer) {
  {
    std::lock_guard lock(indexer.state_mutex);
    if (indexer.state == ModelStateWord::Downloading) return DownloadStart::AlreadyRunning;
    if (current_embedder(*indexer.vault.embedder_slot)) return DownloadStart::AlreadyInstalled;
    indexer.state = ModelStateWord::Downloading;
    indexer.error.reset();
  }
  // Only the caller that has just claimed the Downloading state gets here, so a running download's
  // count is not reset.
  indexer.downloaded = 0;
  return DownloadStart::Started;
}

void download_search_model(KnowledgeIndexer& indexer) {
  if (auto failure = download_all(indexer)) {
    set_model_state(indexer, ModelStateWord::Failed, std::move(failure));
    return;
  }
  // Missing, not Ready, since nothing is loaded yet. It is set before the wake so that it cannot
  // overwrite the state the woken index sets.
  set_model_state(indexer, ModelStateWord::Missing, std::nullopt);
  wake_index(indexer);
}

// The detached thread holds its own copy of the shared pointer, which keeps the indexer alive
// until the download ends.
DownloadStart start_model_download(const std::shared_ptr<KnowledgeIndexer>& indexer) {
  DownloadStart start = begin_model_download(*indexer);
  // A thread of its own: the download may take minutes and must not hold a command worker.
  if (start == DownloadStart::Started) std::thread([indexer] { download_search_model(*indexer); }).detach();
  return start;
}

}  // namespace mor
