#!/usr/bin/python3
"""Measures the site in headless Chromium beside the native programs, in one
run: a frame's cost in the page and natively on the same scenes, the time to
the first picture, the CPU that an idle demo page and a playing hand page
take in all the browser's processes, and the download's size.

usage: measure_site.py SITE_FOLDER NATIVE_BUILD [pages]   (a release build, for fair times;
       pages: only the pages' CPU and a key's time to its picture)
Prints one line per number; measurements, not tests."""
import gzip
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
TICK = os.sysconf("SC_CLK_TCK")


def grid_plg(cols=50, rows=30, xp=31, yp=40):
    """The benchmarks' 1500 small lit squares as a PLG object."""
    lines = ["grid %d %d" % ((cols + 1) * (rows + 1), cols * rows)]
    for r in range(rows + 1):
        for c in range(cols + 1):
            lines.append("%d %d %d" % ((c - cols // 2) * xp, (rows // 2 - r) * yp, 5 * c + 5 * r))
    for r in range(rows):
        for c in range(cols):
            n, v = r * cols + c, r * (cols + 1) + c
            lines.append("0x%X 4 %d %d %d %d" % (0x10C0 | ((n % 15 + 1) << 8), v + cols + 1, v + cols + 2, v + 1, v))
    return "\n".join(lines) + "\n"


def tree_cpu(pid):
    """CPU seconds used so far by a process and all its descendants, by the
    kind of Chromium process (renderer, gpu-process, utility, the browser
    itself: the one without a --type)."""
    totals = {}
    children = {}
    for p in os.listdir("/proc"):
        if not p.isdigit():
            continue
        try:
            with open("/proc/%s/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            children.setdefault(int(fields[1]), []).append(int(p))
        except OSError:
            continue
    pending = [pid]
    while pending:
        p = pending.pop()
        pending.extend(children.get(p, []))
        try:
            with open("/proc/%d/stat" % p) as f:
                fields = f.read().rsplit(")", 1)[1].split()
            with open("/proc/%d/cmdline" % p) as f:
                argv = f.read().replace("\0", " ").split()
        except OSError:
            continue
        kinds = [a[len("--type="):] for a in argv if a.startswith("--type=")]
        kind = kinds[0] if kinds else "browser"
        # The renderer of the browser's own pages, not the site's.
        if "--top-chrome-webui" in argv:
            kind += " (browser's own pages)"
        totals[kind] = totals.get(kind, 0.0) + (int(fields[11]) + int(fields[12])) / TICK
    return totals


# Each picture put on the canvas, with the time it was put there.
WATCH_CANVAS = """(() => { if (window.putsAt) return; window.putsAt = [];
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function() {
        window.putsAt.push(performance.now()); return put.apply(this, arguments); };
    window.addEventListener('keydown', e => { window.keyAt = e.timeStamp; }, true); })()"""


def key_latency(page, quiet):
    """Milliseconds from a key's event in the page to the next picture put on
    the canvas, for an arrow key after `quiet` seconds without input."""
    page.eval(WATCH_CANVAS)
    got = []
    for key, code in (("ArrowLeft", 37), ("ArrowRight", 39)) * 3:
        time.sleep(quiet)
        page.eval("window.putsAt = []")
        page.key(key, key, None, code)
        page.wait_for("window.putsAt.length > 0", 10)
        got.append(page.eval("window.putsAt[0] - window.keyAt"))
    return sorted(got)


def native_time(build, program, args, script, folder):
    path = os.path.join(folder, "script.txt")
    with open(path, "w") as f:
        f.write(script)
    env = {k: v for k, v in os.environ.items() if not k.startswith("DESKVR_")}
    env.update({"DESKVR_VIDEO": "headless", "DESKVR_COM1": "serbox", "DESKVR_LPT1": "none", "DESKVR_SCRIPT": path,
                "DESKVR_CLOCK": "virtual"})
    t = time.perf_counter()
    subprocess.run([os.path.join(build, program, program)] + args, cwd=folder, env=env, check=True,
                   stdin=subprocess.DEVNULL, capture_output=True)
    return time.perf_counter() - t


def page_time(page, site, program, args, script_name):
    page.goto(site.url + "index.html?program=%s&args=%s&clock=virtual&lpt1=none&script=%s"
              % (program, "+".join(args), script_name))
    page.wait_for("window.Module && Module.deskvr && Module.deskvr.started", 60)
    page.wait_for("Module.deskvr.ended !== null", 300)
    return page.eval("(Module.deskvr.endedAt - Module.deskvr.started) / 1000")


def main():
    site_dir, native = sys.argv[1], os.path.abspath(sys.argv[2])
    pages_only = sys.argv[3:] == ["pages"]
    root = tempfile.mkdtemp(prefix="deskvr-measure-")
    work = tempfile.mkdtemp(prefix="deskvr-measure-native-")
    folder = os.path.join(work, "worlds")
    shutil.copytree(os.path.join(SOURCE, "worlds"), folder)
    for name in os.listdir(site_dir):
        shutil.copy(os.path.join(site_dir, name), root)
    with open(os.path.join(root, "grid.plg"), "w") as f:
        f.write(grid_plg())
    shutil.copy(os.path.join(root, "grid.plg"), folder)

    # The download of demo with its worlds.
    total = 0
    for name in ("index.html", "demo.js", "demo.wasm", "demo.data"):
        with open(os.path.join(site_dir, name), "rb") as f:
            total += len(gzip.compress(f.read(), 9))
    print("download demo (index, js, wasm, data), gzip -9: %d bytes" % total)

    site = browser.Site(root)
    page = None if pages_only else browser.Chromium(browser.find_chromium())
    try:
        # The grid goes into the page's folder (the browser's storage keeps it).
        if page:
            page.goto(site.url + "index.html?program=demo&args=cube.plg")
            page.wait_for("window.Module && Module.deskvr && Module.deskvr.started", 60)
            with open(os.path.join(root, "grid.plg")) as f:
                page.eval("Module.deskvr.write('grid.plg', new TextEncoder().encode(%r))" % f.read())
            time.sleep(1)
        # Frame cost: the waving glove's hand redraws the world at every
        # frame; 5 s of virtual time less 0.2 s, in the page and natively.
        scenes = () if pages_only else (("the sample world", ["-i", "village.fig"]), ("1500 squares", ["-i", "grid.plg"]))
        for scene, args in scenes:
            times = {}
            for ms in (200, 5200):
                text = "wait %d\nkey q\nkey y\n" % ms
                name = "frames%d.txt" % ms
                with open(os.path.join(root, name), "w") as f:
                    f.write(text)
                web = min(page_time(page, site, "demo", args, name) for _ in range(3))
                frames = page.eval("Module.deskvr.presented")
                nat = min(native_time(native, "demo", args, text, folder) for _ in range(3))
                times[ms] = (web, nat, frames)
            web_run = (times[5200][0] - times[200][0]) * 1000
            nat_run = (times[5200][1] - times[200][1]) * 1000
            print("5 s of demo's time, %s: page %.1f ms, native %.1f ms, ratio %.2f" % (scene, web_run, nat_run,
                                                                                      web_run / nat_run))
    finally:
        if page:
            page.close()

    page = browser.Chromium(browser.find_chromium())
    try:
        firsts = []
        for _ in range(5):
            page.goto(site.url + "index.html?program=demo&args=-i+village.fig")
            page.wait_for("window.Module && Module.deskvr && Module.deskvr.firstFrame > 0", 60)
            firsts.append(page.eval("Module.deskvr.firstFrame"))
        print("first picture after navigation: median %.0f ms (%s)" % (sorted(firsts)[2],
                                                                     ", ".join("%.0f" % f for f in firsts)))
        for what, query in (("idle demo, still glove", "program=demo&args=-i+village.fig&glove=still"),
                            ("demo, waving glove", "program=demo&args=-i+village.fig"),
                            ("hand playing", "program=hand&args=")):
            page.goto(site.url + "index.html?" + query)
            page.wait_for("window.Module && Module.deskvr && Module.deskvr.frames > 0", 60)
            if what.startswith("hand"):
                time.sleep(1)
                page.key(" ", "Space", " ", 32)
            time.sleep(3)
            c0, t0 = tree_cpu(page.proc.pid), time.time()
            y0, f0 = page.eval("Module.deskvr.yields"), page.eval("Module.deskvr.frames")
            # 20 s: the processes' times move in ticks of 10 ms.
            time.sleep(20)
            c1, t1 = tree_cpu(page.proc.pid), time.time()
            y1, f1 = page.eval("Module.deskvr.yields"), page.eval("Module.deskvr.frames")
            used = {k: 100 * (c1[k] - c0.get(k, 0.0)) / (t1 - t0) for k in c1}
            print("%s: %.1f %% of a core in all browser processes (%s), %.0f waits/s, %.0f pictures/s"
                  % (what, sum(used.values()), ", ".join("%s %.1f" % kv for kv in sorted(used.items())),
                     (y1 - y0) / (t1 - t0), (f1 - f0) / (t1 - t0)))
            if what.startswith("idle"):
                for quiet in (2.0, 0.2):
                    got = key_latency(page, quiet)
                    print("idle demo, an arrow key %.1f s after the last input to its picture: median %.0f ms (%s)"
                          % (quiet, got[len(got) // 2], ", ".join("%.0f" % g for g in got)))
    finally:
        page.close()
        site.close()
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
