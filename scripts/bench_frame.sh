#!/bin/sh
# The whole frame against single-threaded software OpenGL on the same scenes,
# in one run: medians of REPS repetitions (default 5) of BM_phased_frame_* and
# of bench_gl's scenes, the ratios, and each frame's distance to its floors
# measured beside it: x_linear, the frame's spans from its screen polygons
# into a linear buffer, rows as single stores, with the same backdrop and
# pool; x_world, the 1500-square grid's whole frame from world space into a
# linear buffer; x_stores, the planar store count's floor; lt and wt, the
# x_linear and x_world of frames and floors taken turn about (the median of
# 201 rounds' ratios, steady where the machine's speed drifts). Usage:
# scripts/bench_frame.sh [BUILD_DIR]
# (a release build: scripts/setup.sh build-rel -DCMAKE_BUILD_TYPE=Release).
set -eu
build=${1:-build-rel}
reps=${REPS:-5}
for b in "$build/tests/bench" "$build/tests/bench_gl"; do
    if [ ! -x "$b" ]; then
        echo "bench_frame.sh: no $b; build a release tree first: scripts/setup.sh $build -DCMAKE_BUILD_TYPE=Release" >&2
        exit 1
    fi
done
args="--benchmark_repetitions=$reps --benchmark_report_aggregates_only=true"
ours=$("$build/tests/bench" --benchmark_filter='phased_frame|hand_frame' $args 2>/dev/null | grep '_median')
gl=$(LP_NUM_THREADS=0 "$build/tests/bench_gl" $args 2>/dev/null | grep '_median')
# The median's time in microseconds, whatever unit the line prints.
micro() {
    printf '%s\n' "$1" | awk -v name="$2" '$1 == name "_median" {
        t = $2; u = $3
        if (u == "ns") t /= 1000; else if (u == "ms") t *= 1000; else if (u == "s") t *= 1000000
        print t; exit }'
}
counter() {
    printf '%s\n' "$1" | awk -v name="$2" -v key="$3" '$1 == name "_median" {
        for (i = 1; i <= NF; i++) if (index($i, key "=") == 1) { print substr($i, length(key) + 2); exit } }'
}
printf '%-22s %10s %12s %12s %8s %8s %9s %9s %9s %6s %6s\n' scene frame_us gl_us gl_same_us ratio r_same x_linear x_world x_stores lt wt
for scene in 1500_small_squares 200_large_squares sample_world; do
    f=$(micro "$ours" "BM_phased_frame_$scene")
    g=$(micro "$gl" "BM_gl_$scene")
    p=$(micro "$gl" "BM_gl_projected_$scene")
    x=$(counter "$ours" "BM_phased_frame_$scene" x_floor)
    l=$(counter "$ours" "BM_phased_frame_$scene" x_linear)
    w=$(counter "$ours" "BM_phased_frame_$scene" x_world)
    lt=$(counter "$ours" "BM_phased_frame_$scene" x_linear_turns)
    wt=$(counter "$ours" "BM_phased_frame_$scene" x_world_turns)
    awk -v s="$scene" -v f="$f" -v g="${g:-}" -v p="${p:-}" -v x="$x" -v l="${l:-}" -v w="${w:-}" -v lt="${lt:-}" -v wt="${wt:-}" 'BEGIN {
        r = (g != "" && f > 0) ? sprintf("%.2f", g / f) : "-"
        q = (p != "" && f > 0) ? sprintf("%.2f", p / f) : "-"
        printf "%-22s %10.1f %12s %12s %8s %8s %9s %9s %9.2f %6s %6s\n", s, f, (g == "" ? "-" : g), (p == "" ? "-" : p), r, q,
               (l == "" ? "-" : sprintf("%.2f", l)), (w == "" ? "-" : sprintf("%.2f", w)), x,
               (lt == "" ? "-" : sprintf("%.2f", lt)), (wt == "" ? "-" : sprintf("%.2f", wt)) }'
done
h=$(micro "$ours" BM_hand_frame)
printf 'hand frame: %.1f us\n' "$h"
