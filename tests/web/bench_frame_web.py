#!/usr/bin/python3
"""The viewer's frame in the browser against the native frame benchmark, in
one run: each repetition runs, scene after scene, the native
BM_phased_frame_<scene> once and then the same scene in headless Chromium
(bench_frame_web.cpp, built as demo's code is), so that both see the machine
as it is at that moment; medians of the repetitions, their ratio, and the
median of each repetition's own ratio page / native. Then the same code
natively (tests/bench_frame_native) and in the page take turns, runs of
about 20 ms each (TURN_MS), each after a fifth as many frames untimed, a few
milliseconds apart: a shared machine whose speed
swings from one second to the next (by 1.7 times, seen here) then meets both
sides of a pair alike; the median of those pairs' ratios is the "turns"
column. A benchmark, not a test.

usage: bench_frame_web.py BENCH_FOLDER NATIVE_BUILD
  BENCH_FOLDER  the web build's bench-web/ (scripts/web.sh bench builds it)
  NATIVE_BUILD  a native release build with tests/bench and tests/bench_frame_native
REPS (default 5) repetitions; MIN_MS (default 500) the shortest run of frames
of one scene in the page, as Google Benchmark's least time natively; TURNS
(default 10) pairs of runs taken turn about in each repetition. Both sides,
the browser's processes and the native ones, run on one processor (BENCH_CPU,
by default the last this process may use), so that neither meets a faster
or a busier one than the other."""
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

SCENES = ("1500_small_squares", "village", "sample_world", "200_large_squares")
TURN_MS = float(os.environ.get("TURN_MS", "20"))


def native_frame(build, scene):
    """One repetition of a native scene: microseconds per frame, polygons
    drawn."""
    r = subprocess.run([os.path.join(build, "tests", "bench"), "--benchmark_format=json",
                        "--benchmark_filter=^BM_phased_frame_%s$" % scene],
                       check=True, capture_output=True, text=True)
    b = json.loads(r.stdout)["benchmarks"][0]
    return b["frame_us"], b["polygons"]


class Native:
    """tests/bench_frame_native: the page's frame functions natively, asked
    a line at a time."""

    def __init__(self, build):
        self.proc = subprocess.Popen([os.path.join(build, "tests", "bench_frame_native")], stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)

    def ask(self, line):
        self.proc.stdin.write(line + "\n")
        self.proc.stdin.flush()
        return float(self.proc.stdout.readline())

    def close(self):
        self.proc.stdin.close()
        self.proc.wait()


def turns(native, page, scene, count):
    """`count` pairs of runs of the scene, natively and in the page, each of
    about TURN_MS natively and after a fifth as many frames untimed, the
    side that goes first changing from pair to pair: microseconds per frame,
    native and page, of each pair."""
    if native.ask("scene " + scene) != 1 or page.eval("bench.ready(%r)" % scene) != 1:
        sys.exit("bench_frame_web.py: %s cannot be drawn" % scene)
    n = 1
    while native.ask("frames %d" % n) < TURN_MS * 1000 and n < 1000000:
        n *= 2
    page.eval("bench.run(%d)" % n)
    warm = max(1, n // 5)

    def run_native():
        native.ask("frames %d" % warm)
        return native.ask("frames %d" % n)

    def run_page():
        return page.eval("bench.run(%d), bench.run(%d)" % (warm, n))

    pairs = []
    for k in range(count):
        if k % 2:
            w = run_page()
            a = run_native()
        else:
            a = run_native()
            w = run_page()
        pairs.append((a / n, w / n))
    if native.ask("polygons") != page.eval("bench.polygons()"):
        sys.exit("bench_frame_web.py: %s: the page and bench_frame_native drew different polygons" % scene)
    return pairs


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, native = sys.argv[1], sys.argv[2]
    reps, min_ms = int(os.environ.get("REPS", "5")), float(os.environ.get("MIN_MS", "500"))
    turn_count = int(os.environ.get("TURNS", "10"))
    if not os.path.exists(os.path.join(folder, "bench_frame_web.wasm")):
        sys.exit("bench_frame_web.py: no benchmark in %s (scripts/web.sh bench builds it)" % folder)
    if not all(os.access(os.path.join(native, "tests", t), os.X_OK) for t in ("bench", "bench_frame_native")):
        sys.exit("bench_frame_web.py: no %s/tests/bench; build a release tree first: "
                 "scripts/setup.sh %s -DCMAKE_BUILD_TYPE=Release" % (native, native))
    cpus = sorted(os.sched_getaffinity(0))
    os.sched_setaffinity(0, {int(os.environ.get("BENCH_CPU", cpus[-1]))})
    chromium = browser.find_chromium()
    if not chromium:
        sys.exit("bench_frame_web.py: no chromium on PATH and no DESKVR_CHROMIUM")
    site = browser.Site(folder)
    page = browser.Chromium(chromium)
    driver = Native(native)
    try:
        page.goto(site.url + "index.html")
        page.wait_for("window.bench", 60, "the benchmark to load")
        missing = [s for s in SCENES if s not in page.eval("bench.scenes")]
        if missing:
            sys.exit("bench_frame_web.py: the page has no scene %s" % ", ".join(missing))
        # The engine compiles its fastest code for what runs a while: one
        # run of each scene first, not counted.
        for s in SCENES:
            page.eval("bench.frame(%r, %f)" % (s, min_ms))
        web = {s: [] for s in SCENES}
        nat = {s: [] for s in SCENES}
        pairs = {s: [] for s in SCENES}
        for _ in range(reps):
            for s in SCENES:
                us, polygons = native_frame(native, s)
                nat[s].append(us)
                us = page.eval("bench.frame(%r, %f)" % (s, min_ms))
                if us is None or us < 0:
                    sys.exit("bench_frame_web.py: the page could not draw %s" % s)
                # The same frame: as many polygons drawn.
                if page.eval("bench.polygons()") != polygons:
                    sys.exit("bench_frame_web.py: %s: the page drew %s polygons, natively %d"
                             % (s, page.eval("bench.polygons()"), polygons))
                web[s].append(us)
                pairs[s] += turns(driver, page, s, turn_count)
    finally:
        driver.close()
        page.close()
        site.close()
    print("frame of the viewer, microseconds, medians of %d repetitions (page: headless Chromium)" % reps)
    print("then %d pairs of runs turn about a repetition, natively (bench_frame_native) and in the page: medians"
          % turn_count)
    print("%-20s %10s %10s %7s %11s %10s %10s %7s" % ("scene", "native_us", "page_us", "ratio", "pair_ratio",
                                                      "turn_nat", "turn_page", "turns"))
    for s in SCENES:
        n, w = statistics.median(nat[s]), statistics.median(web[s])
        paired = statistics.median(b / a for a, b in zip(nat[s], web[s]))
        tn, tw = statistics.median(a for a, _ in pairs[s]), statistics.median(b for _, b in pairs[s])
        turned = statistics.median(b / a for a, b in pairs[s])
        print("%-20s %10.1f %10.1f %7.2f %11.2f %10.1f %10.1f %7.2f" % (s, n, w, w / n, paired, tn, tw, turned))


if __name__ == "__main__":
    main()
