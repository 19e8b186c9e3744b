#!/bin/sh
# mor-mcp must link nothing of moraine: its sources include only their own
# headers, and the program holds no symbol of moraine's namespaces.
# Usage: check_mor_mcp_links.sh <mor-mcp binary> <mcp-server source folder>
set -eu
binary=$1
sources=$2
status=0
if grep -nE '#include "(core|app|ai|embed|knowledge)/' "$sources"/*.cc "$sources"/*.h; then
  echo "mor-mcp includes moraine's headers (above)" >&2
  status=1
fi
foreign=$(nm -C --defined-only "$binary" | grep -E ' mor::' | grep -vE ' mor::mcp::' || true)
if [ -n "$foreign" ]; then
  echo "mor-mcp holds moraine's code:" >&2
  echo "$foreign" | head -20 >&2
  status=1
fi
exit $status
