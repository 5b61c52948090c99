#!/bin/sh
# Runs a command on a virtual X display of its own:  virtual-display.sh CMD [ARGS...]
# The X server picks a free display number itself and says which (-displayfd), so window tests
# started together never race for one. SDL is held to X, so a display that cannot be reached fails
# the run instead of falling back to drawing nowhere, and a server that dies under the command
# fails it too, with the server's own log. The server does not reset when its last client goes
# (-noreset): a window that closes and opens again would otherwise find it gone for a moment.
set -u
dir=$(mktemp -d "${TMPDIR:-/tmp}/ql-display.XXXXXX") || exit 70
trap 'rm -rf "$dir"' EXIT

Xvfb -displayfd 3 -screen 0 1080x1920x24 -nolisten tcp -noreset 3>"$dir/display" >"$dir/log" 2>&1 &
server=$!
waited=0
while [ ! -s "$dir/display" ]; do
  if ! kill -0 "$server" 2>/dev/null || [ "$waited" -ge 400 ]; then
    echo "virtual display: Xvfb did not start:" >&2
    cat "$dir/log" >&2
    kill "$server" 2>/dev/null
    exit 70
  fi
  waited=$((waited + 1))
  sleep 0.05
done

# QL_TEST_PRELOAD (sanitizer runs): libraries preloaded into the command only, never the server.
if [ -n "${QL_TEST_PRELOAD:-}" ]; then
  DISPLAY=":$(head -n 1 "$dir/display")" SDL_VIDEODRIVER=x11 LD_PRELOAD="$QL_TEST_PRELOAD" "$@"
else
  DISPLAY=":$(head -n 1 "$dir/display")" SDL_VIDEODRIVER=x11 "$@"
fi
status=$?
if ! kill "$server" 2>/dev/null; then
  echo "virtual display: the X server went away during the run:" >&2
  cat "$dir/log" >&2
  [ "$status" -eq 0 ] && status=70
fi
wait "$server" 2>/dev/null
exit "$status"
