#!/usr/bin/env bash
# The Linux host's benchmarks on a private Xvfb screen of 1920 x 1080
# (ZEMBRA_BENCH_SCREEN=3840x2160 for another size).
#   bench/host_bench.sh [BUILD_DIR] [zembra_bench options...]
# BUILD_DIR defaults to build/. The X server's process id goes to the
# benchmarks, which count its CPU time beside their own.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../build}
shift || true
bench="$build/bench/zembra_bench"
[ -x "$bench" ] || { echo "host_bench.sh: no $bench; build first" >&2; exit 2; }

work=$(mktemp -d)
xvfb_pid=
cleanup() {
  [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# -displayfd picks a free display number and writes it once the server
# accepts connections.
mkfifo "$work/displayfd"
screen=${ZEMBRA_BENCH_SCREEN:-1920x1080}
export ZEMBRA_BENCH_SCREEN=$screen
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/displayfd" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/displayfd"
export DISPLAY=":$display_number"
export ZEMBRA_BENCH_X_SERVER_PID=$xvfb_pid
export XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
export SDL_AUDIODRIVER=dummy
mkdir -p "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"

"$bench" --benchmark_filter='^(Host|Saver/FrameTimer)' "$@"
