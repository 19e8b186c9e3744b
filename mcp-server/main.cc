// mor-mcp: the MCP server that an AI application starts. One thread reads a
// line of standard input, answers it on standard output, and reads the next.
#include <csignal>
#include <iostream>
#include <string>

#include "mcp-server/handle_message.h"
#include "mcp-server/strict_json.h"
#include "mcp-server/texts.h"

namespace {

bool is_blank(const std::string& line) { return line.find_first_not_of(" \t\n\v\f\r") == std::string::npos; }

}  // namespace

int main() {
  // An application that stops reading ends the loop through a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  std::ios::sync_with_stdio(false);
  auto config = mor::mcp::read_relay_config(mor::mcp::process_env);
  if (!config.configured) std::cerr << "[mor-mcp] " << mor::mcp::kNotConfiguredText << std::endl;
  std::string line;
  while (std::getline(std::cin, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!mor::mcp::is_utf8(line)) break;
    if (is_blank(line)) continue;
    auto reply = mor::mcp::handle_message(config, line);
    if (!reply) continue;
    std::cout << *reply << '\n';
    std::cout.flush();
    if (!std::cout) break;
  }
  mor::mcp::drop_token(config.token);
  return 0;
}
