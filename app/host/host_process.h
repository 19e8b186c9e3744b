// Test helpers that drive the built moraine-host as a separate process over
// pipes: a whole run fed at once, or a session that waits for each reply.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "core/base/json.h"

namespace mor::testing {

struct HostRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs the host with `args` and a clean environment, feeds it `input`, closes
// its input and reads both outputs to their end.
HostRun run_host(const std::vector<std::string>& args, const std::string& input,
                 const std::vector<std::string>& env);

// Each line of the text as JSON.
std::vector<Json> lines_of(const std::string& text);

// One host kept running between calls: each call waits for its own reply,
// and the event lines that came meanwhile are kept in order.
class HostSession {
 public:
  HostSession(const std::vector<std::string>& args, const std::vector<std::string>& env);
  ~HostSession();
  HostSession(const HostSession&) = delete;
  HostSession& operator=(const HostSession&) = delete;

  bool started() const { return pid_ > 0; }
  // The reply line of the call ({"id", "ok"} or {"id", "error"}); null when
  // the host ended or stayed silent for a minute.
  Json call(const std::string& cmd, const Json& args);
  // Sends one raw line and gives the reply with that id.
  Json call_line(const std::string& line, int id);
  // The events seen since the last take, oldest first.
  std::vector<Json> take_events();
  // Closes the host's input and gives its exit code.
  int finish();
  // What the host wrote on standard error so far.
  const std::string& errors() const { return err_text_; }

 private:
  bool read_line(std::string& line);

  pid_t pid_ = -1;
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string err_text_;
  int next_id_ = 1;
  std::string buffer_;
  std::vector<Json> events_;
};

// A process-wide spawn with the three standard streams as pipes.
struct SpawnedHost {
  pid_t pid = -1;
  int in = -1;
  int out = -1;
  int err = -1;
};
SpawnedHost spawn_host(const std::vector<std::string>& args, const std::vector<std::string>& env);

}  // namespace mor::testing
