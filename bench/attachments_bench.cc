// Attachments against the bare work they stand on, in the same run:
//   BM_BlobPut64MiB          store_blob of 64 MiB  vs  BM_BareHashWriteFsync64MiB
//   BM_BlobPutTenMinuteVoiceNote  store_blob of a 10-minute recording at 128 kbit/s (9.6 MB;
//                            the capture bar's target: under 150 ms)
//   BM_AttachFile2GiB        add_file_reference    vs  BM_BareStreamHashCopy2GiB
//                            (counter rss_growth_mib: what a fresh process gained at its peak)
//   BM_Thumbnail24MP         make_thumbnail        vs  BM_BareDecode24MP
//                            (counter peak_rss_mib; arg 8: eight at once)
// Run: build/bin/attachments_bench --benchmark_format=json
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vips/vips.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "core/base/hash.h"
#include "core/blobs/blob_store.h"
#include "core/media/thumbnail.h"
#include "core/services/refs/ref_operations.h"
#include "core/testing/temp_dir.h"
#include "core/testing/test_images.h"

namespace {

namespace fs = std::filesystem;

constexpr size_t kPut = 64u << 20;
constexpr uint64_t kLargeFile = 2ull << 30;

std::string varied(size_t n, uint64_t seed) {
  std::string bytes(n, '\0');
  uint64_t x = seed * 0x9e3779b97f4a7c15ull + 1;
  for (size_t i = 0; i + 8 <= n; i += 8) {
    x ^= x << 13, x ^= x >> 7, x ^= x << 17;
    std::memcpy(bytes.data() + i, &x, 8);
  }
  return bytes;
}

// Memory is measured in a fresh process of this program (a fork of a process
// with the image library's threads could deadlock): `--measure WHAT ARGS...`
// runs one piece of work and exits; its peak resident memory, less that of
// `--measure idle`, is what the work gained.
std::string self_path() { return fs::read_symlink("/proc/self/exe").string(); }

// The child prints its own peak (VmHWM, which starts afresh with the new
// program; the rusage peak would carry the parent's over).
long child_peak_kib(const std::vector<std::string>& args) {
  std::vector<std::string> argv_text = {self_path(), "--measure"};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return 0;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  pid_t pid = 0;
  int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(out[1]);
  std::string text;
  char buffer[256];
  for (ssize_t n; spawned == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(out[0]);
  int status = 0;
  if (spawned == 0) waitpid(pid, &status, 0);
  return text.empty() ? 0 : std::stol(text);
}

long own_peak_kib() {
  std::ifstream in("/proc/self/status");
  for (std::string line; std::getline(in, line);)
    if (line.starts_with("VmHWM:")) return std::stol(line.substr(6));
  return 0;
}

double peak_growth_mib(const std::vector<std::string>& args) {
  return double(child_peak_kib(args) - child_peak_kib({"idle"})) / 1024.0;
}

void BM_BareHashWriteFsync64MiB(benchmark::State& state) {
  mor::testing::TempDir dir;
  uint64_t n = 0;
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = varied(kPut, ++n);
    state.ResumeTiming();
    benchmark::DoNotOptimize(mor::sha256_hex(bytes));
    int fd = ::open((dir / ("f" + std::to_string(n))).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    for (size_t done = 0; done < bytes.size();) done += size_t(::write(fd, bytes.data() + done, bytes.size() - done));
    ::fsync(fd);
    ::close(fd);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kPut));
}
BENCHMARK(BM_BareHashWriteFsync64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// Stores fresh bytes of `size` in each iteration; only the store is timed.
void time_blob_puts(benchmark::State& state, size_t size, uint64_t seed) {
  mor::testing::TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    std::string bytes = varied(size, ++seed);
    state.ResumeTiming();
    if (!mor::store_blob(dir / "attachments", bytes)) state.SkipWithError("store failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}

void BM_BlobPut64MiB(benchmark::State& state) { time_blob_puts(state, kPut, 1000); }
BENCHMARK(BM_BlobPut64MiB)->Unit(benchmark::kMillisecond)->Iterations(5);

// A voice note the bar stops at its limit: 600 s of Opus at a generous 128 kbit/s.
void BM_BlobPutTenMinuteVoiceNote(benchmark::State& state) { time_blob_puts(state, 600 * 128'000 / 8, 5000); }
BENCHMARK(BM_BlobPutTenMinuteVoiceNote)->Unit(benchmark::kMillisecond)->Iterations(10);

const fs::path& large_file() {
  static mor::testing::TempDir dir;
  static fs::path file = [] {
    fs::path p = dir / "large.bin";
    std::ofstream out(p, std::ios::binary);
    std::string chunk = varied(8u << 20, 7);
    for (uint64_t written = 0; written < kLargeFile; written += chunk.size()) out.write(chunk.data(), chunk.size());
    return p;
  }();
  return file;
}

void BM_BareStreamHashCopy2GiB(benchmark::State& state) {
  const fs::path& source = large_file();
  mor::testing::TempDir dir;
  for (auto _ : state) {
    int in = ::open(source.c_str(), O_RDONLY);
    int out = ::open((dir / "copy").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    mor::Sha256 hash;
    auto buffer = std::make_unique<char[]>(1 << 20);
    for (ssize_t got; (got = ::read(in, buffer.get(), 1 << 20)) > 0;) {
      hash.update(buffer.get(), size_t(got));
      for (ssize_t done = 0; done < got;) done += ::write(out, buffer.get() + done, size_t(got - done));
    }
    benchmark::DoNotOptimize(hash.finish());
    ::fsync(out);
    ::close(in);
    ::close(out);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeFile));
}
BENCHMARK(BM_BareStreamHashCopy2GiB)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_AttachFile2GiB(benchmark::State& state) {
  const fs::path& source = large_file();
  double growth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    auto dir = std::make_unique<mor::testing::TempDir>();
    mor::Vault vault = *mor::open_vault(*dir / "vault", "bench");
    (void)vault.shared->writer.exec(
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Bench', 1, 1, 1)");
    state.ResumeTiming();
    if (!mor::add_file_reference(vault, "c", "large.bin", source, "")) state.SkipWithError("attach failed");
    state.PauseTiming();
    dir.reset();
    state.ResumeTiming();
  }
  // The same attachment made again by a fresh process into a fresh store.
  mor::testing::TempDir other;
  growth = peak_growth_mib({"attach", source.string(), (other / "vault").string()});
  state.counters["rss_growth_mib"] = growth;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(kLargeFile));
}
BENCHMARK(BM_AttachFile2GiB)->Unit(benchmark::kMillisecond)->Iterations(2);

const std::string& photo() {
  static std::string jpeg = mor::testing::encode_image(
      6000, 4000, 3, [](int x, int y, int c) { return (x / 3 + y / 5 + c * 40 + (x * y) % 17) % 256; },
      "jpegsave_buffer");
  return jpeg;
}

// The photo as a file, for the measuring process to read.
const fs::path& photo_file() {
  static mor::testing::TempDir dir;
  static fs::path file = [] {
    fs::path p = dir / "photo.jpg";
    std::ofstream(p, std::ios::binary) << photo();
    return p;
  }();
  return file;
}

void make_thumbnails_at_once(const std::string& jpeg, int at_once) {
  std::vector<std::thread> threads;
  for (int i = 0; i < at_once; ++i) threads.emplace_back([&] { benchmark::DoNotOptimize(mor::make_thumbnail(jpeg)); });
  for (auto& t : threads) t.join();
}

void BM_BareDecode24MP(benchmark::State& state) {
  const std::string& jpeg = photo();
  for (auto _ : state) {
    VipsImage* img = nullptr;
    vips_jpegload_buffer(const_cast<char*>(jpeg.data()), jpeg.size(), &img, "access", VIPS_ACCESS_SEQUENTIAL, nullptr);
    double mean = 0;
    vips_avg(img, &mean, nullptr);  // pulls every pixel through the decoder
    benchmark::DoNotOptimize(mean);
    g_object_unref(img);
  }
}
BENCHMARK(BM_BareDecode24MP)->Unit(benchmark::kMillisecond)->Iterations(5);

// Arg: how many thumbnails are made at once.
void BM_Thumbnail24MP(benchmark::State& state) {
  const std::string& jpeg = photo();
  const int at_once = int(state.range(0));
  for (auto _ : state) make_thumbnails_at_once(jpeg, at_once);
  state.counters["peak_rss_mib"] = peak_growth_mib({"thumbnails", std::to_string(at_once), photo_file().string()});
}
BENCHMARK(BM_Thumbnail24MP)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

// The measured pieces of work; the file they read is read by "idle" too.
int run_measured(const std::vector<std::string>& args) {
  if (args.empty() || args[0] == "idle") return 0;
  if (args[0] == "attach" && args.size() == 3) {
    mor::Vault vault = *mor::open_vault(args[2], "bench");
    (void)vault.shared->writer.exec(
        "INSERT INTO contexts(id, title, last_active_at, created_at, updated_at) VALUES ('c', 'Bench', 1, 1, 1)");
    return mor::add_file_reference(vault, "c", "large.bin", args[1], "") ? 0 : 1;
  }
  if (args[0] == "thumbnails" && args.size() == 3) {
    std::ifstream in(args[2], std::ios::binary);
    std::string jpeg(std::istreambuf_iterator<char>(in), {});
    make_thumbnails_at_once(jpeg, std::stoi(args[1]));
    return 0;
  }
  return 2;
}

int main(int argc, char** argv) {
  if (argc >= 2 && std::string_view(argv[1]) == "--measure") {
    int rc = run_measured(std::vector<std::string>(argv + 2, argv + argc));
    std::printf("%ld\n", own_peak_kib());
    return rc;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
