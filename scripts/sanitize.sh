#!/usr/bin/env bash
# The whole suite under the sanitizers: scripts/sanitize.sh [address,undefined | thread]
#
# address,undefined (the default): builds build-asan/ with QL_SANITIZE, runs every test (window
# tests included), then every shipped level with --autoplay under five seeds. The determinism tests
# of this build compare their logs with the default build's (build/determinism) when it is there.
# thread: builds build-tsan/ and runs the window tests, the sound thread and the solver thread live.
# Any report of a sanitizer stops the run with a failure. SANITIZE_BUILD names another build
# folder, SANITIZE_JOBS the build's parallel jobs, SANITIZE_TEST_JOBS the tests'.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
sanitize=${1:-address,undefined}
case $sanitize in
  address,undefined) build=${SANITIZE_BUILD:-build-asan} ;;
  thread) build=${SANITIZE_BUILD:-build-tsan} ;;
  *) echo "usage: scripts/sanitize.sh [address,undefined | thread]" >&2; exit 2 ;;
esac
jobs=${SANITIZE_JOBS:-$(nproc)}
supp=$root/tests/sanitizers

options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DQL_SANITIZE="$sanitize" -DQL_BUILD_BENCH=OFF)
if [ "$sanitize" = thread ]; then
  # The windowed autoplay tests take several minutes each under the race checker.
  options+=(-DQL_WINDOW_PLAY_TIMEOUT=5400)
elif [ -d "$root/build/determinism" ]; then
  options+=(-DQL_DETERMINISM_REFERENCE="$root/build/determinism")
else
  echo "sanitize: no build/determinism from the default build; the logs are compared run with run only"
  options+=(-DQL_DETERMINISM_REFERENCE=)
fi
cmake -S . -B "$build" -G Ninja "${options[@]}"
cmake --build "$build" -j"$jobs"

if [ "$sanitize" = thread ]; then
  export TSAN_OPTIONS="halt_on_error=1 suppressions=$supp/tsan.supp"
  ctest --test-dir "$build" -L window --output-on-failure -j"${SANITIZE_TEST_JOBS:-6}"
  exit 0
fi

# The crash tests preload a library of their own, in front of the checker's runtime.
export ASAN_OPTIONS=detect_leaks=1:verify_asan_link_order=0
export LSAN_OPTIONS=suppressions=$supp/lsan.supp
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The software GL driver stays loaded to the end, so the leak check can name what it finds there.
gl="$(gcc -print-file-name=libasan.so) /lib/x86_64-linux-gnu/libGLX_mesa.so.0 /usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"
if [ "${SANITIZE_SUITE:-1}" != 0 ]; then  # SANITIZE_SUITE=0: the shipped levels alone
  QL_TEST_PRELOAD="$gl" ctest --test-dir "$build" -E '^e2e\.command_line$' --output-on-failure -j"${SANITIZE_TEST_JOBS:-$jobs}"
  LD_PRELOAD="$gl" ctest --test-dir "$build" -R '^e2e\.command_line$' --output-on-failure
fi

# Every shipped level played by the bot under five seeds, side by side; any sanitizer report, a
# refusal or a level not won is a failure.
work=$(mktemp -d "${TMPDIR:-/tmp}/ql-sanitize.XXXXXX")
trap 'rm -rf "$work"' EXIT
play() {
  local n=$1 seed=$2 data=$work/level_$1-seed_$2
  if "$build/app/quarryleap" --headless --data "$data" --level "$n" --autoplay --seed "$seed" \
       >"$data.out" 2>"$data.err" && grep -qx 'result: Won' "$data.out" \
       && ! grep -qE 'Sanitizer|runtime error' "$data.err"; then
    touch "$data.passed"
  else
    { echo "sanitize: level $n, seed $seed failed:"; cat "$data.out" "$data.err"; } >"$data.failed"
  fi
}
export -f play
export build work
for file in Assets/Resources/Levels/level_*.json; do
  n=${file##*/level_}
  for seed in 11 23 37 51 73; do echo "${n%.json} $seed"; done
done | xargs -P "$jobs" -n 2 bash -c 'play "$0" "$1"'
cat "$work"/*.failed 2>/dev/null || true
passed=$(find "$work" -name '*.passed' | wc -l)
failed=$(find "$work" -name '*.failed' | wc -l)
echo "sanitize: every shipped level under five seeds: $passed passed, $failed failed"
[ "$failed" -eq 0 ] && [ "$passed" -gt 0 ]
