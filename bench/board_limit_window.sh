#!/usr/bin/env bash
# The frames of a packed square board drawn in a real window at 540 x 960, per board side: the
# whole game process under a virtual display (software GL), its --frame-times lines read back.
#
#   bench/board_limit_window.sh [BUILD_DIR] [SIDES...]     (default: build, 16 24 32 40 48 64)
#
# Per side: frames a second, and the median and 95th percentile of the frames (wall and CPU
# milliseconds), from frame 60 on: the board at rest, its dinosaurs breathing. 60 fps wants every
# frame within 16.7 ms. The game's loop is paced to the display, so the median wall time is the
# display's period whenever frames are drawn in time.
set -euo pipefail
build=${1:-build}
shift || true
sides=("$@")
[ ${#sides[@]} -gt 0 ] || sides=(16 24 32 40 48 64)
game="$build/app/quarryleap"
[ -x "$game" ] || { echo "board_limit_window: no game at $game (build it first)" >&2; exit 1; }
command -v xvfb-run >/dev/null || { echo "board_limit_window: needs xvfb-run (package xvfb)" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '%-6s %8s %12s %12s %12s %12s\n' side fps wall_med_ms wall_p95_ms cpu_med_ms cpu_p95_ms
for n in "${sides[@]}"; do
    levels="$work/$n/Assets/Resources/Levels"
    mkdir -p "$levels" "$work/$n/data"
    # Every cell a dinosaur but a gap in the first row; five colours, one stage for each.
    awk -v n="$n" 'BEGIN {
        printf "{\"levelNumber\": 1, \"gridSize\": {\"x\": %d, \"y\": %d}, \"invalidCells\": [], \"dinosaurs\": [", n, n
        sep = ""
        for (y = 0; y < n; y++) for (x = 0; x < n; x++) {
            if (y == 0 && x < int((n + 1) / 2)) continue
            c = (x + 2 * y) % 5; count[c]++
            printf "%s{\"x\": %d, \"y\": %d, \"color\": %d, \"isHidden\": false}", sep, x, y, c; sep = ", "
        }
        printf "], \"tunnels\": [], \"busSequence\": ["
        sep = ""
        for (c = 0; c < 5; c++) if (count[c] > 0) { printf "%s{\"color\": %d, \"arrivalOrder\": %d, \"capacity\": %d}", sep, c, c, count[c]; sep = ", " }
        printf "], \"timeLimit\": 3600.0, \"benchSlots\": 5}\n"
    }' > "$levels/level_1.json"
    times="$work/$n/frames.txt"
    SDL_AUDIODRIVER=dummy xvfb-run -a -s "-screen 0 1920x1080x24" \
        "$game" --windowed 540x960 --content "$work/$n" --data "$work/$n/data" --level 1 --frames 300 \
        --frame-times "$times" >/dev/null 2>"$work/$n/err.txt" || { echo "side $n: the game failed:" >&2; cat "$work/$n/err.txt" >&2; continue; }
        awk -v n="$n" '$1 >= 60 { w[++k] = $2; c[k] = $3; total += $2 }
        function sort(a, m,   i, j, t) { for (i = 2; i <= m; i++) for (j = i; j > 1 && a[j-1] > a[j]; j--) { t = a[j]; a[j] = a[j-1]; a[j-1] = t } }
        END { sort(w, k); sort(c, k)
              printf "%-6d %8.1f %12.1f %12.1f %12.1f %12.1f\n", n, 1000 * k / total, w[int(k/2)+1], w[int(k*0.95)+1], c[int(k/2)+1], c[int(k*0.95)+1] }' "$times"
done
