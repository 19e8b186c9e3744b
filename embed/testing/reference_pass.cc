/*
 * Hands lists of token ids to a Python script in a child process and reads its vectors and times
 * back. The two sides exchange files in a scratch folder, which is removed on return, so the
 * result is copied out before that. The call blocks until the child ends.
 */
#include "embed/testing/reference_pass.h"

#include <spawn.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "embed/testing/synthetic_model.h"

extern char** environ;

namespace mor::embed::testing {

std::expected<ReferenceResult, std::string> run_reference(const std::filesystem::path& model_folder,
                                                          const std::vector<std::vector<int32_t>>& id_lists,
                                                          ReferencePrecision precision) {
  ScratchFolder scratch;
  auto ids_path = scratch.path() / "ids.txt";
  auto out_path = scratch.path() / "out.json";
  {
    // The stream closes with this block, before the child starts, so the child finds the whole
    // file.
    std::ofstream ids(ids_path);
    for (const auto& list : id_lists) {
      // One list to a line, as in `5 6 7`; an empty list leaves an empty line.
      for (size_t i = 0; i < list.size(); ++i) ids << (i ? " " : "") << list[i];
      ids << "\n";
    }
  }
  std::vector<std::string> args{"/usr/bin/python3", MOR_REFERENCE_SCRIPT, model_folder.string(), ids_path.string(),
                                out_path.string()};
  if (precision == ReferencePrecision::float32) args.emplace_back("--float32");
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  // These pointers lead into the strings of `args`, so `args` must be complete by now and stay
  // unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  // One BLAS thread, so the reference's time compares with one encoder thread.
  // NOLINTNEXTLINE(concurrency-mt-unsafe): the tests call this while no other thread of theirs runs.
  setenv("OPENBLAS_NUM_THREADS", "1", 0);
  pid_t pid;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
    return std::unexpected("cannot start the reference pass");
  int status = 0;
  // A child ended by a signal has no exit code, so it counts as failed too.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::unexpected("the reference pass failed");

  std::ifstream in(out_path);
  auto json = nlohmann::json::parse(in, nullptr, false);
  if (json.is_discarded()) return std::unexpected("the reference pass wrote no result");
  ReferenceResult result;
  // at() throws when the member is absent, so valid JSON without it ends in an exception and not
  // in an error text.
  result.vectors = json.at("vectors").get<std::vector<std::vector<double>>>();
  result.seconds = json.at("seconds").get<std::vector<double>>();
  return result;
}

}  // namespace mor::embed::testing
