#!/usr/bin/python3
"""The viewer's frame in the browser against the native frame benchmark, in
one run: each repetition runs, scene after scene, the native
BM_phased_frame_<scene> once and then the same scene in headless Chromium
(bench_frame_web.cpp, built as demo's code is), so that both see the machine
as it is at that moment; medians of the repetitions, their ratio, and the
median of each repetition's own ratio page / native. A benchmark, not a test.

usage: bench_frame_web.py BENCH_FOLDER NATIVE_BUILD
  BENCH_FOLDER  the web build's bench-web/ (scripts/web.sh bench builds it)
  NATIVE_BUILD  a native release build with tests/bench
REPS (default 5) repetitions; MIN_MS (default 500) the shortest run of frames
of one scene in the page, as Google Benchmark's least time natively."""
import json
import os
import statistics
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

SCENES = ("1500_small_squares", "village", "sample_world", "200_large_squares")


def native_frame(build, scene):
    """One repetition of a native scene: microseconds per frame, polygons
    drawn."""
    r = subprocess.run([os.path.join(build, "tests", "bench"), "--benchmark_format=json",
                        "--benchmark_filter=^BM_phased_frame_%s$" % scene],
                       check=True, capture_output=True, text=True)
    b = json.loads(r.stdout)["benchmarks"][0]
    return b["frame_us"], b["polygons"]


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    folder, native = sys.argv[1], sys.argv[2]
    reps, min_ms = int(os.environ.get("REPS", "5")), float(os.environ.get("MIN_MS", "500"))
    if not os.path.exists(os.path.join(folder, "bench_frame_web.wasm")):
        sys.exit("bench_frame_web.py: no benchmark in %s (scripts/web.sh bench builds it)" % folder)
    if not os.access(os.path.join(native, "tests", "bench"), os.X_OK):
        sys.exit("bench_frame_web.py: no %s/tests/bench; build a release tree first: "
                 "scripts/setup.sh %s -DCMAKE_BUILD_TYPE=Release" % (native, native))
    chromium = browser.find_chromium()
    if not chromium:
        sys.exit("bench_frame_web.py: no chromium on PATH and no DESKVR_CHROMIUM")
    site = browser.Site(folder)
    page = browser.Chromium(chromium)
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
    finally:
        page.close()
        site.close()
    print("frame of the viewer, microseconds, medians of %d repetitions (page: headless Chromium)" % reps)
    print("%-20s %10s %10s %7s %11s" % ("scene", "native_us", "page_us", "ratio", "pair_ratio"))
    for s in SCENES:
        n, w = statistics.median(nat[s]), statistics.median(web[s])
        pairs = statistics.median(b / a for a, b in zip(nat[s], web[s]))
        print("%-20s %10.1f %10.1f %7.2f %11.2f" % (s, n, w, w / n, pairs))


if __name__ == "__main__":
    main()
