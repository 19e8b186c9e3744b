#!/usr/bin/env bash
# Installs everything Moraine builds, runs and tests with: Debian packages, then the
# pages' npm packages from the committed lockfile. Safe to run again: it only installs
# what is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

DEBIAN_PACKAGES=(
  build-essential cmake ninja-build pkg-config
  libsqlite3-dev sqlite3 nlohmann-json3-dev libssl-dev libicu-dev libfmt-dev
  libasio-dev libglib2.0-dev libgtk-3-dev libwebkit2gtk-4.1-dev xvfb xauth dbus
  libgtest-dev libgmock-dev libbenchmark-dev
  libkeybinder-3.0-dev libx11-dev libxtst-dev haskell-status-notifier-item-utils
  libbrotli-dev gperf chromium webkit2gtk-driver xdotool xclip x11-utils openbox python3
  libsecret-1-dev gnome-keyring libsecret-tools openssl
  librsvg2-common libopenblas-pthread-dev python3-numpy libvips-dev libcurl4-openssl-dev
  clang-19 libclang-rt-19-dev llvm-19 clang-tidy-19 clang-format-19
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad
)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

missing=()
for pkg in "${DEBIAN_PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$pkg")
  fi
done
if [ "${#missing[@]}" -gt 0 ]; then
  echo "[setup] installing: ${missing[*]}"
  as_root apt-get update -qq
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ -f pages/package-lock.json ]; then
  if [ ! -d pages/node_modules ] || [ pages/package-lock.json -nt pages/node_modules/.package-lock.json ]; then
    echo "[setup] installing the pages' npm packages"
    (cd pages && npm ci --no-audit --no-fund)
  fi
fi
