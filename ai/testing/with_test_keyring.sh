#!/usr/bin/env bash
# Runs a program on a private session bus with a Secret Service of its own: a
# gnome-keyring daemon whose files live in a fresh private folder, unlocked
# with a test password. Never the user's bus, keyring or display.
#   with_test_keyring.sh PROGRAM [ARGS...]
# Listing a test program's tests needs no keyring and runs it directly.
set -euo pipefail

for arg in "$@"; do
  if [ "$arg" = "--gtest_list_tests" ]; then exec "$@"; fi
done

if [ -z "${MOR_TEST_KEYRING_INSIDE:-}" ]; then
  base="${MOR_TEST_TMP:-${TMPDIR:-/tmp}}"
  mkdir -p "$base"
  home="$(mktemp -d "$base/keyring.XXXXXXXX")"
  trap 'rm -rf "$home"' EXIT
  mkdir -m 0700 "$home/run"
  status=0
  env -u DISPLAY -u WAYLAND_DISPLAY -u DBUS_SESSION_BUS_ADDRESS -u GNOME_KEYRING_CONTROL \
    HOME="$home" XDG_DATA_HOME="$home/data" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache" \
    XDG_RUNTIME_DIR="$home/run" MOR_TEST_KEYRING_INSIDE=1 \
    dbus-run-session -- "$0" "$@" || status=$?
  exit "$status"
fi

printf '%s' 'moraine-test-password' |
  gnome-keyring-daemon --unlock --components=secrets --foreground >"$HOME/daemon.log" 2>&1 &
daemon=$!
trap 'kill "$daemon" 2>/dev/null || true; wait "$daemon" 2>/dev/null || true' EXIT

has_owner() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'
}
for _ in $(seq 200); do
  if has_owner; then break; fi
  if ! kill -0 "$daemon" 2>/dev/null; then
    echo "the test keyring did not start:" >&2
    cat "$HOME/daemon.log" >&2
    exit 1
  fi
  sleep 0.05
done
if ! has_owner; then
  echo "the test keyring did not appear on the bus" >&2
  exit 1
fi
"$@"
