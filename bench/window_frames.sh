#!/usr/bin/env bash
# CPU and wall time per frame of Tiltball and Neverball in real SDL windows on one Xvfb, vsync
# off, timed at the buffer swap by bench/swap_timer.c, interleaved at 540x960, 1080x1920 and
# 1440x2560. Tiltball plays with the built-in player; Neverball plays a level with its floor
# tilting. Needs xvfb and neverball installed by hand (measuring only: not in packages.txt).
#   bench/window_frames.sh [TILTBALL_BINARY] [SIZE...]   (sizes default to the three above)
set -euo pipefail
cd "$(dirname "$0")/.."
TILT=${1:-$PWD/build/release/app/tiltball}
[ $# -gt 0 ] && shift
SIZES=("$@")
[ ${#SIZES[@]} -eq 0 ] && SIZES=(540x960 1080x1920 1440x2560)
WORK=$(mktemp -d)
trap 'kill $XVFB 2>/dev/null || true; rm -rf "$WORK"' EXIT
gcc -O2 -shared -fPIC -o "$WORK/swap_timer.so" bench/swap_timer.c $(pkg-config --cflags sdl2) -ldl -lm
DISPLAY_NO=$((100 + RANDOM % 800))
Xvfb ":$DISPLAY_NO" -screen 0 3000x3000x24 -nolisten tcp >/dev/null 2>&1 &
XVFB=$!
sleep 2
export DISPLAY=":$DISPLAY_NO" HOME="$WORK/home" vblank_mode=0 SDL_AUDIODRIVER=dummy ALSOFT_DRIVERS=null \
    MESA_GLES_VERSION_OVERRIDE=3.0 SWAP_WARMUP=${SWAP_WARMUP:-60} SWAP_FRAMES=${SWAP_FRAMES:-90}
mkdir -p "$HOME/.neverball"
# Into a game at once (the menu's play button), so the frames timed are busy play.
printf '5 button TapToPlayButton\n' > "$WORK/play.txt"
for size in "${SIZES[@]}"; do
    w=${size%x*} h=${size#*x}
    printf 'fullscreen 0\nwidth %s\nheight %s\nvsync 0\nmultisample 0\nfps 0\n' "$w" "$h" > "$HOME/.neverball/neverballrc"
    nb=$(LD_PRELOAD="$WORK/swap_timer.so" SWAP_TILT=1 timeout 300 /usr/games/neverball -l map-easy/curved.sol 2>&1 |
         grep swap_timer || echo "no frames")
    tb=$(LD_PRELOAD="$WORK/swap_timer.so" timeout 300 "$TILT" --size "$size" --autopilot --seed 1 \
         --data-dir "$WORK/data-$size" --input-script "$WORK/play.txt" 2>&1 | grep swap_timer || echo "no frames")
    echo "$size neverball: $nb"
    echo "$size tiltball:  $tb"
    cpu() { sed -n 's/.*cpu_ms_per_frame=\([0-9.]*\).*/\1/p' <<<"$1"; }
    n=$(cpu "$nb") t=$(cpu "$tb")
    [ -n "$n" ] && [ -n "$t" ] && awk -v s="$size" -v n="$n" -v t="$t" \
        'BEGIN { printf "%s ratio:     %.3f of Neverball'"'"'s CPU per frame\n", s, t / n }'
done
