#!/usr/bin/env bash
# Installs every Debian package the game builds, runs and tests with. Safe to run again.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  libsdl2-dev libsdl2-mixer-dev libx11-dev libepoxy-dev libglm-dev libimgui-dev
  nlohmann-json3-dev libstb-dev libcli11-dev fonts-dejavu-core
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth sox libgl1-mesa-dri libglx-mesa0
  appstream dpkg-dev fakeroot file desktop-file-utils coreutils
  python3  # tools/levels/make_pack.py, which writes the level pack
  clang-14 libclang-rt-14-dev  # the fuzz targets (libFuzzer) and the sanitizer runtimes
  # the browser build and its tests (scripts/build-web.sh, tests/web)
  emscripten chromium nodejs
)

if [ "$(id -u)" -eq 0 ]; then
  sudo_cmd=()
else
  sudo_cmd=(sudo)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "install-deps: installing ${missing[*]}"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "install-deps: everything is installed"
fi

# npm comes with some builds of node; Debian's own node needs its npm package.
if ! command -v npm >/dev/null 2>&1; then
  echo "install-deps: installing npm"
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends npm
fi
# The web tests' browser driver, exactly as its lock file pins it.
web_tests="$(cd "$(dirname "$0")/.." && pwd)/tests/web"
if [ -f "$web_tests/package-lock.json" ] &&
   ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.installed-lock" 2>/dev/null; then
  echo "install-deps: installing the web tests' packages (npm ci in tests/web)"
  (cd "$web_tests" && npm ci --no-audit --no-fund --loglevel=error && cp package-lock.json node_modules/.installed-lock)
fi
