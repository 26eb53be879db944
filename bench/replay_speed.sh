#!/bin/sh
# How fast a replay plays back headless, and how big it is: a game of the built-in player
# (desktop, 1/60 s frames, gyroscope every frame) played back by tiltball-verify, and a scripted
# browser game (recorded under node) played back by node web/replay.js. Prints frames a second
# and bytes a minute of play.   bench/replay_speed.sh [BUILD_DIR] [SITE_DIR]
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/release}
site=${2:-$root/build/web/site}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export ALSOFT_DRIVERS=null

report() {  # NAME FILE SECONDS
    frames=$(od -An -tu4 -j $((7 + $(od -An -tu1 -j6 -N1 "$2"))) -N4 "$2" | tr -d ' ')
    ms=$(od -An -tu4 -j $((11 + $(od -An -tu1 -j6 -N1 "$2"))) -N4 "$2" | tr -d ' ')
    bytes=$(wc -c < "$2")
    awk -v n="$1" -v f="$frames" -v ms="$ms" -v b="$bytes" -v s="$3" 'BEGIN {
        printf "%s: %d frames (%.1f s of play), %d bytes = %.0f bytes a minute; played back in %.2f s = %.0f frames a second\n",
               n, f, ms / 1000, b, b * 60000 / ms, s, f / s }'
}
timed() {  # COMMAND...: seconds of wall time
    start=$(date +%s.%N)
    "$@" > /dev/null 2>&1 || echo "replay_speed: $* failed" >&2
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", b - a }'
}

"$build/app/tiltball" --headless --no-render --demo "$tmp/demo" --seed 3 --frames 20000 --data-dir "$tmp/d" \
    --record "$tmp/desktop.tbrp" > /dev/null 2>&1
report "desktop, tiltball-verify" "$tmp/desktop.tbrp" "$(timed "$build/app/tiltball-verify" "$tmp/desktop.tbrp")"

if [ -f "$site/tiltball.wasm" ] && command -v node > /dev/null; then
    node "$root/bench/web_record.js" "$site" "$root/tests/web/round.txt" 2 | sed 's/^\[record\] //' | base64 -d > "$tmp/web.tbrp"
    report "browser build, node web/replay.js" "$tmp/web.tbrp" "$(timed node "$root/web/replay.js" "$tmp/web.tbrp" "$site")"
fi
