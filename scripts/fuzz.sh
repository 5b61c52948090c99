#!/usr/bin/env bash
# A long fuzzing campaign on one target: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]
# TARGET is one of: level board settings layout renumber script. Builds the clang fuzz build in
# build-fuzz/ (FUZZ_BUILD to change it), then runs the target on its corpus at low priority. New
# inputs go to build-fuzz/fuzz/corpus/TARGET, a failing input to build-fuzz/fuzz/artifacts/.
set -euo pipefail
cd "$(dirname "$0")/.."

targets="level board settings layout renumber script"
if [ $# -lt 2 ] || ! [[ " $targets " == *" $1 "* ]] || ! [[ "$2" =~ ^[0-9]+$ ]]; then
  echo "usage: scripts/fuzz.sh TARGET SECONDS [libFuzzer options...]   TARGET: $targets" >&2
  exit 2
fi
target=$1
seconds=$2
shift 2
build=${FUZZ_BUILD:-build-fuzz}

if [ ! -f "$build/build.ninja" ]; then
  CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -G Ninja -DQL_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQL_BUILD_WINDOW=OFF -DQL_BUILD_BENCH=OFF
fi
cmake --build "$build" --target "fuzz_$target" -j"${FUZZ_JOBS:-6}"

corpus="$build/fuzz/corpus/$target"
mkdir -p "$corpus" "$build/fuzz/artifacts"
seeds=(fuzz/seeds/"$target")
case $target in
  level) seeds+=(Assets/Resources/Levels tests/data/validator) ;;
  board) seeds+=(Assets/Resources/Levels) ;;
  layout) seeds+=(Assets/Resources/Layouts) ;;
  script) seeds+=(tests/e2e/scripts) ;;
esac

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec nice -n 19 "$build/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=4096 \
  -max_len=65536 -print_final_stats=1 -dict=fuzz/json.dict -artifact_prefix="$build/fuzz/artifacts/$target-" \
  "$@" "$corpus" "${seeds[@]}"
