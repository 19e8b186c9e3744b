/*
 * Runs the provider as a Python child and talks to it over two pipes, one line of JSON each way.
 * The constructor blocks until the child reports its port; after that each call writes a command
 * and blocks for the one line that answers it. Answers are matched to commands by order alone and
 * nothing here locks, so two threads must not use one object at once. Closing the child's input is
 * the request to end.
 */
#include "ai/testing/fake_provider.h"

#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <fcntl.h>

#include <cstring>
#include <stdexcept>

extern char** environ;

namespace mor::ai::testing {

namespace {

constexpr const char* kPython = "/usr/bin/python3";

// The child keeps only the copies at 0 and 1, because dup2 clears the close-on-exec flag that the
// original ends carry. Without that flag a second child would inherit the write end to the first,
// which would then not see its input end.
pid_t spawn(const std::vector<std::string>& args, int* to_child, int* from_child) {
  int in[2] = {-1, -1};
  int out[2] = {-1, -1};
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  std::vector<char*> argv;
  argv.reserve(args.size() + 1);
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must let go of the child's ends: while it held the write end of the output pipe,
  // read_line would block instead of noticing that the child had died.
  close(in[0]);
  close(out[1]);
  if (rc != 0) throw std::runtime_error("could not start the fake provider");
  if (to_child) *to_child = in[1];
  else close(in[1]);
  if (from_child) *from_child = out[0];
  else close(out[0]);
  return pid;
}

// One read may bring part of a line or more than one. The rest stays in `pending` for the next
// call: after reading "{}\n{" it returns "{}" and keeps "{".
std::string read_line(int fd, std::string& pending) {
  for (;;) {
    size_t end = pending.find('\n');
    if (end != std::string::npos) {
      std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      return line;
    }
    char buffer[65536];
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("the fake provider went away");
    pending.append(buffer, static_cast<size_t>(n));
  }
}

}  // namespace

FakeProvider::FakeProvider(const FakeOptions& options) {
  std::vector<std::string> args{kPython, MOR_FAKE_PROVIDER_SCRIPT};
  for (const auto& address : options.binds) {
    args.emplace_back("--bind");
    args.push_back(address);
  }
  if (options.tls) {
    args.emplace_back("--tls");
    args.push_back(options.tls->first);
    args.push_back(options.tls->second);
  }
  if (options.proxy) args.emplace_back("--proxy");
  pid_ = spawn(args, &to_fake_, &from_fake_);
  port_ = parse_json(read_line(from_fake_, pending_)).value().at("port").get<int>();
}

FakeProvider::~FakeProvider() {
  if (to_fake_ >= 0) close(to_fake_);  // the end of its input ends it
  if (from_fake_ >= 0) close(from_fake_);
  if (pid_ > 0) {
    int status = 0;
    // Waits up to 200 times 10 ms, about 2 seconds, for the child to leave by itself. If the loop
    // has already reaped it, the next waitpid gives -1, not 0, so no signal goes to a process id
    // that is no longer ours.
    for (int i = 0; i < 200 && waitpid(pid_, &status, WNOHANG) == 0; ++i) usleep(10000);
    if (waitpid(pid_, &status, WNOHANG) == 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, &status, 0);
    }
  }
}

std::string FakeProvider::base() const { return "http://127.0.0.1:" + std::to_string(port_); }

Json FakeProvider::call(const Json& command) {
  std::string line = command.dump() + "\n";
  // A pipe may take only part of a long command, so the rest is written from where the last write
  // stopped.
  for (size_t done = 0; done < line.size();) {
    ssize_t n = write(to_fake_, line.data() + done, line.size() - done);
    if (n <= 0) throw std::runtime_error("the fake provider went away");
    done += static_cast<size_t>(n);
  }
  return parse_json(read_line(from_fake_, pending_)).value();
}

void FakeProvider::script(const std::string& path, const Json& replies) {
  call({{"op", "script"}, {"path", path}, {"replies", replies}});
}

Json FakeProvider::requests() { return call({{"op", "requests"}}).at("requests"); }

std::optional<double> FakeProvider::closed_at(size_t index, double timeout) {
  // The waiting is done by the child, so this call blocks until it answers; a null time becomes
  // nullopt.
  Json got = call({{"op", "closed"}, {"index", index}, {"timeout", timeout}});
  if (got.at("closed_at").is_null()) return std::nullopt;
  return got.at("closed_at").get<double>();
}

double monotonic_seconds() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

void make_test_certificates(const std::string& folder) {
  pid_t pid = spawn({kPython, MOR_FAKE_PROVIDER_SCRIPT, "make-certs", folder}, nullptr, nullptr);
  int status = 0;
  // Waits without a time limit, so the files are complete on return; an exit by a signal counts as
  // failure too.
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) throw std::runtime_error("could not make test certificates");
}

int closed_port() {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the system picks a free one and getsockname tells which. The socket never
  // listens.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    throw std::runtime_error("could not find a free port");
  close(fd);
  return ntohs(address.sin_port);
}

}  // namespace mor::ai::testing
