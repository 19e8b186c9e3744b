/*
 * Starts the host binary with its standard streams on pipes and talks to it in two ways. A whole
 * run feeds the input and gathers both outputs in one poll loop until the pipes are closed, then
 * collects the exit code. A session keeps the process alive, sends one line per call and reads
 * until the reply with the matching id comes, setting event lines aside. Both close the host's
 * input before they wait for its end, since the end of input is what makes it stop.
 */
#include "app/host/host_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <map>
#include <sstream>

namespace mor::testing {

namespace {

// How long a session waits for one reply before it calls the host stuck.
constexpr int kReplyWaitMs = 60'000;

// Blocks until the child ends and reaps it. A child ended by a signal has no exit status and gives
// -1.
int wait_exit(pid_t pid) {
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

SpawnedHost spawn_host(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  int in[2], out[2], err[2];
  // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold a
  // write end of its own input and never see it end. The copies made by dup2 on 0, 1 and 2 lack
  // the flag and survive.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return {};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_adddup2(&actions, err[1], 2);
  std::vector<std::string> argv_text = {MOR_HOST_BINARY};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of `argv_text`, so that vector must be complete before they
  // are taken.
  for (auto& a : argv_text) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env_text = env;
  for (auto& e : env_text) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, MOR_HOST_BINARY, &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent gives up the child's ends; with out[1] or err[1] still open here, reading would
  // never reach the end.
  close(in[0]);
  close(out[1]);
  close(err[1]);
  // A write to a host that has already ended must fail with an error instead of ending the test
  // process. The setting holds for the whole process.
  signal(SIGPIPE, SIG_IGN);
  if (spawned != 0) {
    close(in[1]);
    close(out[0]);
    close(err[0]);
    return {};
  }
  return {pid, in[1], out[0], err[0]};
}

HostRun run_host(const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::string>& env) {
  SpawnedHost host = spawn_host(args, env);
  if (host.pid <= 0) return {};
  // One loop for all three pipes, so neither side can block the other on a full pipe.
  HostRun run;
  size_t written = 0;
  int to_child = host.in;
  if (input.empty()) {
    close(to_child);
    to_child = -1;
  }
  std::map<int, std::string*> readers = {{host.out, &run.out}, {host.err, &run.err}};
  while (to_child >= 0 || !readers.empty()) {
    std::vector<pollfd> fds;
    if (to_child >= 0) fds.push_back({to_child, POLLOUT, 0});
    for (auto& [fd, sink] : readers) fds.push_back({fd, POLLIN, 0});
    if (poll(fds.data(), fds.size(), -1) < 0) break;
    for (const pollfd& p : fds) {
      // A hang-up sets `revents` too; the read then gives 0, and the pipe is closed and taken out
      // of the map.
      if (!p.revents) continue;
      if (p.fd == to_child) {
        ssize_t n = write(to_child, input.data() + written, input.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        if (n < 0 || written == input.size()) {
          close(to_child);
          to_child = -1;
        }
        continue;
      }
      char buffer[4096];
      ssize_t n = read(p.fd, buffer, sizeof buffer);
      if (n > 0) {
        readers[p.fd]->append(buffer, static_cast<size_t>(n));
      } else {
        close(p.fd);
        readers.erase(p.fd);
      }
    }
  }
  run.exit_code = wait_exit(host.pid);
  return run;
}

std::vector<Json> lines_of(const std::string& text) {
  std::vector<Json> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) out.push_back(Json::parse(line));
  return out;
}

HostSession::HostSession(const std::vector<std::string>& args, const std::vector<std::string>& env) {
  SpawnedHost host = spawn_host(args, env);
  pid_ = host.pid;
  in_ = host.in;
  out_ = host.out;
  err_ = host.err;
}

HostSession::~HostSession() {
  if (pid_ > 0) finish();
}

// Cuts the first line off the buffer and reads more while it holds no line feed. With "a\nb"
// buffered it gives "a" and keeps "b" for the next call. False means the end of standard output,
// an error or too long a silence.
bool HostSession::read_line(std::string& line) {
  for (;;) {
    if (auto end = buffer_.find('\n'); end != std::string::npos) {
      line = buffer_.substr(0, end);
      buffer_.erase(0, end + 1);
      return true;
    }
    // Standard error is read as well, so a chatty host never blocks on it.
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    // The wait starts anew with each round, so the limit is on silence, not on the whole reply.
    // Once standard error is closed, just the first entry is polled.
    if (poll(fds, err_ >= 0 ? 2 : 1, kReplyWaitMs) <= 0) return false;
    char chunk[4096];
    if (err_ >= 0 && fds[1].revents) {
      ssize_t n = read(err_, chunk, sizeof chunk);
      if (n > 0) err_text_.append(chunk, static_cast<size_t>(n));
      else {
        close(err_);
        err_ = -1;
      }
    }
    if (!fds[0].revents) continue;
    ssize_t n = read(out_, chunk, sizeof chunk);
    if (n <= 0) return false;
    buffer_.append(chunk, static_cast<size_t>(n));
  }
}

Json HostSession::call(const std::string& cmd, const Json& args) {
  const int id = next_id_++;
  Json line = {{"id", id}, {"cmd", cmd}, {"args", args}};
  return call_line(line.dump(), id);
}

Json HostSession::call_line(const std::string& text, int id) {
  if (in_ < 0) return nullptr;
  const std::string line = text + "\n";
  size_t written = 0;
  // A pipe may take just a part of the line, so the loop goes on from `written`.
  while (written < line.size()) {
    ssize_t n = write(in_, line.data() + written, line.size() - written);
    if (n <= 0) return nullptr;
    written += static_cast<size_t>(n);
  }
  std::string reply;
  while (read_line(reply)) {
    Json parsed = Json::parse(reply, nullptr, false);
    // Events are kept for take_events; a reply with another id is dropped and the wait goes on.
    if (parsed.contains("event")) events_.push_back(std::move(parsed));
    else if (parsed.value("id", Json()) == id) return parsed;
  }
  return nullptr;
}

std::vector<Json> HostSession::take_events() {
  // Events of a write are announced before its reply; read what is already here.
  std::vector<Json> out = std::move(events_);
  // A moved-from vector has no promised content, so it is cleared before it is filled again.
  events_.clear();
  return out;
}

int HostSession::finish() {
  // This must come first: the host ends at the end of its input, and the reading below waits for
  // that end.
  if (in_ >= 0) close(in_);
  in_ = -1;
  std::string rest;
  while (read_line(rest)) {
  }
  // Standard error to its end too: what the host says while it ends comes after its last output line.
  char chunk[4096];
  for (ssize_t n; err_ >= 0 && (n = read(err_, chunk, sizeof chunk)) > 0;) err_text_.append(chunk, static_cast<size_t>(n));
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
  out_ = err_ = -1;
  const int code = pid_ > 0 ? wait_exit(pid_) : -1;
  // With no pid left, a second call gives -1 and the destructor does nothing more.
  pid_ = -1;
  return code;
}

}  // namespace mor::testing
