#!/usr/bin/env bash
# Builds the game for the browser into build-web/site/ (index.html, quarryleap.js, quarryleap.wasm,
# Assets/, manifest, service worker), ready for any static web host.
# SDL2 and Dear ImGui are built for the browser from Debian's own source packages, fetched into the
# build folder through a private apt configuration (the machine's apt sources are left alone).
# Usage: scripts/build-web.sh [BUILD_DIR]   (default: build-web beside the sources)
# Needs emscripten, dpkg-dev and fonts-dejavu-core (scripts/install-deps.sh installs them).
set -euo pipefail

src="$(cd "$(dirname "$0")/.." && pwd)"
out="${1:-$src/build-web}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
jobs="${QL_WEB_JOBS:-6}"

say() { echo "build-web: $*"; }
need() {
  command -v "$1" >/dev/null 2>&1 || { echo "build-web: $1 is missing ($2; run scripts/install-deps.sh)" >&2; exit 1; }
}
need emcc "package emscripten"
need emcmake "package emscripten"
need apt-get "apt"
need dpkg-source "package dpkg-dev"
for f in /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf /usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf; do
  [ -f "$f" ] || { echo "build-web: $f is missing (package fonts-dejavu-core; run scripts/install-deps.sh)" >&2; exit 1; }
done
# Emscripten's JavaScript tools are Debian's; a node found first on PATH must still find them.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# Emscripten's cache lives in the build folder (the system one is frozen and read-only).
export EM_CACHE="$out/em-cache"
if [ ! -d "$EM_CACHE" ]; then
  cp -a /usr/share/emscripten/cache "$EM_CACHE" 2>/dev/null || mkdir -p "$EM_CACHE"
fi

# --- Debian source packages, through apt configured inside the build folder

apt_dir="$out/apt"
fetch_dir="$out/sources"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$fetch_dir"

# One deb-src line per suite of the machine's own Debian archive (the deb entries that name a
# suite of /debian), signed by the same key.
write_source_list() {
  local list="$apt_dir/sources.list"
  : > "$list.new"
  local f
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    awk -v out="$list.new" '
      function flush() {
        if (types ~ /(^| )deb( |$)/ && uris ~ /\/debian\/?( |$)/ && comps != "") {
          n = split(suites, s, " ");
          for (i = 1; i <= n; i++) {
            opt = key != "" ? "[signed-by=" key "] " : "";
            print "deb-src " opt uris " " s[i] " " comps >> out;
          }
        }
        types = uris = suites = comps = key = "";
      }
      /^[[:space:]]*$/ { flush(); next }
      /^Types:/ { sub(/^Types:[[:space:]]*/, ""); types = $0 }
      /^URIs:/ { sub(/^URIs:[[:space:]]*/, ""); uris = $0 }
      /^Suites:/ { sub(/^Suites:[[:space:]]*/, ""); suites = $0 }
      /^Components:/ { sub(/^Components:[[:space:]]*/, ""); comps = $0 }
      /^Signed-By:/ { sub(/^Signed-By:[[:space:]]*/, ""); key = $0 }
      END { flush() }' "$f"
  done
  if [ -f /etc/apt/sources.list ]; then
    grep -E '^[[:space:]]*deb[[:space:]]' /etc/apt/sources.list | grep -E '/debian/?[[:space:]]' |
      sed -E 's/^[[:space:]]*deb[[:space:]]/deb-src /' >> "$list.new" || true
  fi
  if [ ! -s "$list.new" ]; then
    echo "build-web: no Debian archive found in the machine's apt sources (needed for the source packages)" >&2
    exit 1
  fi
  mv "$list.new" "$list"
}

apt_opts=(-o "Dir::Etc::SourceList=$apt_dir/sources.list" -o "Dir::Etc::SourceParts=/nonexistent"
          -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Get::Only-Source=true"
          -o "Debug::NoLocking=true" -o "APT::Sandbox::User=root" -q)

# The unpacked source folder of a Debian source package (SDL2-2.26.5, imgui-1.86, ...), fetched once.
fetch_source() {
  local package="$1" mark="$fetch_dir/.$1.dir"
  if [ -f "$mark" ] && [ -d "$fetch_dir/$(cat "$mark")" ]; then
    cat "$mark"
    return
  fi
  if [ ! -f "$apt_dir/sources.list" ] || [ ! -f "$apt_dir/.updated" ]; then
    write_source_list
    say "reading the Debian source index ($(wc -l < "$apt_dir/sources.list") deb-src lines)" >&2
    apt-get "${apt_opts[@]}" update >&2
    touch "$apt_dir/.updated"
  fi
  local work="$fetch_dir/$package.tmp"
  rm -rf "$work"
  mkdir -p "$work"
  say "fetching the Debian source package $package" >&2
  (cd "$work" && apt-get "${apt_opts[@]}" source --download-only "$package" >&2)
  local dsc
  dsc="$(ls "$work"/*.dsc | head -n 1)"
  (cd "$work" && dpkg-source --no-check -x "$(basename "$dsc")" unpacked >&2)
  local top
  top="$(basename "$dsc" .dsc)"
  rm -rf "${fetch_dir:?}/$top"
  mv "$work/unpacked" "$fetch_dir/$top"
  rm -rf "$work"
  echo "$top" > "$mark"
  echo "$top"
}

sdl_src="$fetch_dir/$(fetch_source libsdl2)"
imgui_src="$fetch_dir/$(fetch_source imgui)"

# --- SDL2 for the browser (static, no threads, no ports)

sdl_prefix="$out/deps"
if [ ! -f "$sdl_prefix/lib/libSDL2.a" ]; then
  say "building SDL2 for the browser from $(basename "$sdl_src")"
  emcmake cmake -S "$sdl_src" -B "$out/sdl-build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_INSTALL_PREFIX="$sdl_prefix" -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF \
    -DSDL_PTHREADS=OFF -DSDL_THREADS=OFF >"$out/sdl-configure.log" 2>&1 ||
    { tail -40 "$out/sdl-configure.log" >&2; exit 1; }
  cmake --build "$out/sdl-build" -j"$jobs" >"$out/sdl-build.log" 2>&1 || { tail -40 "$out/sdl-build.log" >&2; exit 1; }
  cmake --install "$out/sdl-build" >/dev/null
fi

# --- the game

say "building the game for the browser"
emcmake cmake -S "$src" -B "$out/game" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQL_WEB_SDL_PREFIX="$sdl_prefix" -DQL_WEB_IMGUI_DIR="$imgui_src" -DQL_WERROR=OFF >"$out/game-configure.log" 2>&1 ||
  { tail -40 "$out/game-configure.log" >&2; exit 1; }
cmake --build "$out/game" -j"$jobs"

# --- the site

site="$out/site"
stage="$out/site.new"
rm -rf "$stage"
mkdir -p "$stage/Assets/Resources"
cp "$out/game/app/quarryleap.js" "$out/game/app/quarryleap.wasm" "$stage/"
cp -r "$src/Assets/Resources/Levels" "$src/Assets/Resources/Layouts" "$stage/Assets/Resources/"
find "$stage/Assets" -type f ! -name '*.json' -delete
# The page loads the content files this list names into the game's file system.
(cd "$stage" && find Assets -type f | LC_ALL=C sort) > "$stage/files.txt"
cp "$src/web/index.html" "$stage/"
for f in manifest.webmanifest sw.js; do
  [ -f "$src/web/$f" ] && cp "$src/web/$f" "$stage/"
done
# The home-screen icons, drawn by the desktop build's icon drawer (built here for this machine).
if [ ! -x "$out/make_icon" ] || [ "$src/packaging/make_icon.cpp" -nt "$out/make_icon" ]; then
  need c++ "package build-essential"
  c++ -O2 -std=c++20 -w -isystem /usr/include/stb "$src/packaging/make_icon.cpp" -o "$out/make_icon"
fi
for size in 192 512; do
  "$out/make_icon" "$size" "$stage/icon-$size.png"
done
# A build's name: the hash of everything served, so a new build replaces the cached one.
version="$(cd "$stage" && find . -type f ! -name sw.js -print0 | LC_ALL=C sort -z | xargs -0 sha256sum | sha256sum | cut -c1-16)"
if [ -f "$stage/sw.js" ]; then
  sed -i "s/@BUILD@/$version/" "$stage/sw.js"
fi
echo "$version" > "$stage/version.txt"
rm -rf "$site"
mv "$stage" "$site"
say "site ready in $site (build $version)"
