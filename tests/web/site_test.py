#!/usr/bin/python3
"""The site in a real browser: headless Chromium driven through the DevTools
protocol, the pages' pictures compared with the native programs' snapshots
of the same scripts in the virtual pace.

Run by CTest, one test each: site_test.py SiteTest.test_NAME. Settings:
DESKVR_SITE (the built site folder), DESKVR_NATIVE_BUILD (a native build
with demo/demo and hand/hand, for the pictures to compare with),
DESKVR_CHROMIUM (the browser; else chromium on PATH), DESKVR_WEB_SHOTS
(where the screenshots of the pages go)."""
import base64
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import browser  # noqa: E402
import pictures  # noqa: E402

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
SITE = os.path.abspath(os.environ.get("DESKVR_SITE", os.path.join(SOURCE, "build-web", "site")))
NATIVE = os.path.abspath(os.environ.get("DESKVR_NATIVE_BUILD", os.path.join(SOURCE, "build-test")))
SHOTS = os.environ.get("DESKVR_WEB_SHOTS", os.path.join(os.path.dirname(SITE), "web-shots"))

QUIT = "key q\nkey y\n"
# A glove sample (x y z rot fingers keys) away from where the hand starts.
BOX_SAMPLE = "[30, 10, -2, 3, 170, 255]"

# A stand-in for the browser's Web Serial, set up before the page's scripts
# run: requestPort() gives a new port whose far end is a glove box (ESC LF
# to command mode, "D0" LF to data mode 0, and there a 7-byte packet of
# testSerial.sample for each "A" once a sample is set), and testSerial keeps
# what the page asked of its ports: the options of each open, the signals
# set, the bytes written. Opening takes a moment; failOpen makes it fail;
# port.lose() unplugs the port.
SERIAL_STAND_IN = """
(() => {
  const t = window.testSerial = {opened: [], signals: [], written: [], sample: null,
                                 failOpen: false, ports: 0, port: null};
  const lost = () => new DOMException('The device has been lost.', 'NetworkError');
  class Port extends EventTarget {
    open(options) {
      t.opened.push(options);
      if (t.failOpen) return Promise.reject(new DOMException('Failed to open serial port.', 'NetworkError'));
      if (this.readable) return Promise.reject(new DOMException('The port is already open.', 'InvalidStateError'));
      this.mode = -1; this.line = []; this.escape = false;
      this.readable = new ReadableStream({start: (c) => { this.far = c; }});
      this.writable = new WritableStream({write: (chunk) => {
        if (this.lost) throw lost();
        for (const b of chunk) { t.written.push(b); this.hear(b); }
      }});
      return new Promise((resolve) => setTimeout(resolve, 20));
    }
    hear(b) {
      if (b === 0x1B) { this.escape = true; return; }
      if (this.escape && b === 0x0A) { this.escape = false; this.mode = -1; this.line = []; return; }
      this.escape = false;
      if (this.mode === 0) {
        if (b === 0x41 && t.sample) this.far.enqueue(new Uint8Array([0xA0].concat(t.sample.map((v) => v & 0xFF))));
      } else if (b === 0x0A) {
        if (String.fromCharCode(...this.line) === 'D0') this.mode = 0;
        this.line = [];
      } else {
        this.line.push(b);
      }
    }
    close() {
      if (!this.readable) return Promise.reject(new DOMException('The port is already closed.', 'InvalidStateError'));
      this.readable = this.writable = null;
      return Promise.resolve();
    }
    setSignals(s) { t.signals.push(s); return Promise.resolve(); }
    getInfo() { return {}; }
    lose() { this.lost = true; this.far.error(lost()); this.dispatchEvent(new Event('disconnect')); }
  }
  const serial = new EventTarget();
  serial.requestPort = () => { ++t.ports; t.port = new Port(); return Promise.resolve(t.port); };
  serial.getPorts = () => Promise.resolve(t.port ? [t.port] : []);
  Object.defineProperty(Navigator.prototype, 'serial', {get: () => serial, configurable: true});
})();"""


def native_snaps(program, args, script, env, snaps):
    """Runs the native program headless on a copy of the sample worlds with
    `script` (virtual pace, as the native end-to-end tests run); the bytes of
    each snap file named in `snaps`."""
    binary = os.path.join(NATIVE, program, program)
    if not os.access(binary, os.X_OK):
        raise unittest.SkipTest("no native %s at %s to compare with (scripts/test.sh builds one)" % (program, binary))
    work = tempfile.mkdtemp(prefix="deskvr-native-")
    try:
        folder = os.path.join(work, "worlds")
        shutil.copytree(os.path.join(SOURCE, "worlds"), folder)
        with open(os.path.join(work, "script.txt"), "w") as f:
            f.write(script)
        e = {k: v for k, v in os.environ.items() if not k.startswith("DESKVR_") and k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        e.update({"DESKVR_VIDEO": "headless", "DESKVR_COM1": "serbox", "DESKVR_LPT1": "none",
                  "DESKVR_TIMEOUT": "120", "DESKVR_SCRIPT": os.path.join(work, "script.txt")})
        e.update({"DESKVR_" + k.upper(): v for k, v in env.items()})
        r = subprocess.run([binary] + args, cwd=folder, env=e, stdin=subprocess.DEVNULL, capture_output=True,
                           text=True, timeout=300)
        if r.returncode != 0:
            raise AssertionError("native %s ended with %d: %s" % (program, r.returncode, r.stderr))
        out = {}
        for name in snaps:
            with open(os.path.join(folder, name), "rb") as f:
                out[name] = f.read()
        return out
    finally:
        shutil.rmtree(work, ignore_errors=True)


class SiteTest(unittest.TestCase):
    def setUp(self):
        path = browser.find_chromium()
        if not path:
            self.skipTest("no chromium on PATH and no DESKVR_CHROMIUM")
        if not os.path.exists(os.path.join(SITE, "index.html")):
            self.fail("no site at %s (scripts/web.sh builds it)" % SITE)
        # The site as published, and the tests' scripts beside it.
        self.root = tempfile.mkdtemp(prefix="deskvr-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.root)
        self.site = browser.Site(self.root)
        self.page = browser.Chromium(path)
        os.makedirs(SHOTS, exist_ok=True)

    def tearDown(self):
        if hasattr(self, "page"):
            self.page.close()
        if hasattr(self, "site"):
            self.site.close()
        if hasattr(self, "root"):
            shutil.rmtree(self.root, ignore_errors=True)

    # ---- helpers ----------------------------------------------------------------
    def script(self, name, text):
        with open(os.path.join(self.root, name), "w") as f:
            f.write(text)
        return name

    def open(self, query):
        self.page.goto(self.site.url + "index.html?" + query)
        self.page.wait_for("window.Module && Module.deskvr && Module.deskvr.started", 60, "the program to start")

    def first_frame(self, timeout=60):
        self.page.wait_for("Module.deskvr.frames > 0", timeout, "a picture on the canvas")

    def folder_file(self, name, timeout=60):
        """A file of the program's folder in the page (waited for)."""
        self.page.wait_for("Module.deskvr.list().indexOf(%r) >= 0" % name, timeout, name + " in the folder")
        b64 = self.page.eval("(() => { const b = Module.deskvr.read(%r); let s = '';"
                             " for (let i = 0; i < b.length; ++i) s += String.fromCharCode(b[i]);"
                             " return btoa(s); })()" % name)
        return base64.b64decode(b64)

    def ended(self, timeout=60):
        return self.page.wait_for("Module.deskvr.ended !== null && "
                                  "document.getElementById('ended').style.display === 'block' && "
                                  "document.getElementById('ended-text').textContent", timeout, "the program's end")

    def stable_canvas(self, settle=0.6, timeout=30):
        """The canvas once no picture has come for `settle` seconds."""
        deadline = time.time() + timeout
        last = self.page.eval("Module.deskvr.frames")
        since = time.time()
        while time.time() < deadline:
            time.sleep(0.1)
            now = self.page.eval("Module.deskvr.frames")
            if now != last:
                last, since = now, time.time()
            elif time.time() - since >= settle:
                return self.page.canvas_rgb()
        raise AssertionError("the canvas never held still")

    def shot(self, name):
        self.page.screenshot(os.path.join(SHOTS, name + ".png"))

    def same_as_native(self, program, args, script, snaps, env=None, expected=None):
        """The script's snaps in the page (virtual pace) and natively:
        pixel for pixel the same. `expected` names snaps that only a native
        window makes (text mode) and the reviewed picture of the native
        end-to-end tests they are compared with instead. The mouse is
        there from the start, as it is in a window and in the page."""
        env, expected = env or {}, expected or {}
        script = "mouse 0 0 0\n" + script
        native = native_snaps(program, args, "".join(l for l in script.splitlines(True)
                                                     if l.split()[-1:] not in [[e] for e in expected]),
                              env, [n for n in snaps if n not in expected])
        for snap, picture in expected.items():
            with open(os.path.join(SOURCE, "tests", "e2e", "expected", picture + ".png"), "rb") as f:
                native[snap] = f.read()
        name = self.script("run.txt", script)
        query = "program=%s&args=%s&clock=virtual&lpt1=none&script=%s" % (program, "+".join(args), name)
        for k, v in env.items():
            query += "&%s=%s" % (k, v)
        self.open(query)
        for snap in snaps:
            web = pictures.read_png(self.folder_file(snap))
            nat = pictures.read_png(native[snap])
            diff = pictures.differences(web, nat)
            self.assertEqual(diff, 0, "%s: %s pixels differ (web %dx%d, native %dx%d)"
                             % (snap, diff, web[0], web[1], nat[0], nat[1]))

    def key(self, key):
        named = {"ArrowLeft": 37, "ArrowUp": 38, "ArrowRight": 39, "ArrowDown": 40, "Enter": 13, "Escape": 27}
        if key in named:
            self.page.key(key, key, "\r" if key == "Enter" else None, named[key])
        else:
            self.page.key(key, "Key" + key.upper() if key.isalpha() else key, key, ord(key.upper()))

    # ---- the tests ----------------------------------------------------------------
    def test_start_page_lists_the_programs_worlds_and_settings(self):
        self.page.goto(self.site.url + "index.html")
        text = self.page.wait_for("document.readyState === 'complete' && document.body.innerText")
        for word in ("demo", "hand", "village.fig", "parlour.fig", "glove", "stereo", "script", "args"):
            self.assertIn(word, text)
        self.shot("start-page")

    def test_demo_first_picture_is_the_native_one_and_the_end_offers_a_new_start(self):
        self.same_as_native("demo", ["-i", "village.fig"], "wait 1000\nsnap first.png\n" + QUIT, ["first.png"])
        self.assertIn("demo ended (status 0)", self.ended())
        self.assertTrue(self.page.eval("!!document.getElementById('again')"))

    def test_hand_banner_then_the_game_are_the_native_pictures(self):
        held = "glove -30 -20 25 1 0x3F 0x82\n"
        self.same_as_native("hand", [], held + "wait 100\nsnap banner.png\nkey Space\nwait 300\nsnap room.png\nkey q\n",
                            ["banner.png", "room.png"], expected={"banner.png": "window-hand-banner"})
        self.ended()

    def test_a_key_held_as_the_page_starts_is_no_press(self):
        """The Enter that loaded the page, still held, reaches it only as
        repeats: hand's banner stays, and a new key starts the game."""
        self.open("program=hand&glove=still")
        self.first_frame()
        banner = self.stable_canvas()
        for _ in range(3):
            self.page.send("Input.dispatchKeyEvent", type="keyDown", key="Enter", code="Enter",
                           windowsVirtualKeyCode=13, text="\r", autoRepeat=True)
        # Each screenshot is taken after the one before was saved: the
        # program has looked for keys in between.
        for n in (1, 2, 3):
            self.page.key("F12", "F12", None, 123)
            self.folder_file("hand-%03d.png" % n)
        self.assertIsNone(self.page.eval("Module.deskvr.ended"), "the held Enter ended hand")
        # The banner's eight lines at the top (the screenshots' notes come below them).
        def banner_shown(p):
            return p[:2] == banner[:2] and p[2][:p[0] * 3 * (p[1] * 8 // 25)] == banner[2][:p[0] * 3 * (p[1] * 8 // 25)]
        self.assertTrue(banner_shown(self.page.canvas_rgb()), "the held Enter left the banner")
        self.page.send("Input.dispatchKeyEvent", type="keyUp", key="Enter", code="Enter", windowsVirtualKeyCode=13)
        self.page.key(" ", "Space", " ", 32)
        self.until_canvas(lambda p: not banner_shown(p), "a new key to start the game")

    def test_stereo_anaglyph_is_the_native_picture(self):
        self.same_as_native("demo", ["-3", "-2", "table.fig"], "wait 1000\nsnap eyes.png\n" + QUIT, ["eyes.png"],
                            {"stereo": "anaglyph", "glove": "still"})

    def until_canvas(self, test, what, timeout=30):
        """The canvas once `test(picture)` holds (looked at as pictures come)."""
        deadline = time.time() + timeout
        while True:
            picture = self.page.canvas_rgb()
            if test(picture):
                return picture
            if time.time() > deadline:
                raise AssertionError("timed out waiting for " + what)
            time.sleep(0.1)

    def test_keys_orbit_the_view_and_back(self):
        self.open("program=demo&args=cube.plg+table.fig&glove=still")
        self.first_frame()
        start = self.stable_canvas()
        for _ in range(3):
            self.key("ArrowLeft")
        self.until_canvas(lambda p: pictures.differences(start, p) != 0, "Left to orbit the view")
        for _ in range(3):
            self.key("ArrowRight")
        self.until_canvas(lambda p: pictures.differences(start, p) == 0, "Right to orbit it back")

    def test_f12_and_the_button_save_screenshots_into_the_folder(self):
        self.open("program=demo&args=cube.plg&glove=still")
        self.first_frame()
        self.stable_canvas()
        self.page.key("F12", "F12", None, 123)
        first = pictures.read_png(self.folder_file("demo-001.png"))
        self.page.eval("document.getElementById('shot').click()")
        second = pictures.read_png(self.folder_file("demo-002.png"))
        self.assertEqual(pictures.differences(first, second), 0)
        self.assertEqual(first[0] * 3, first[1] * 4, "the picture as shown, 4:3")
        self.assertIn("screenshot ./demo-001.png", self.page.eval("document.getElementById('console').textContent"))

    def shown_canvas(self):
        """The canvas as the browser shows it on the screen (a screenshot of
        it), once it is shown at its own size, a screen pixel a picture pixel."""
        r = self.page.eval("""(() => { const c = document.getElementById('screen');
            c.style.width = c.width + 'px'; c.style.height = c.height + 'px';
            const r = c.getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()""")
        shot = self.page.send("Page.captureScreenshot", format="png",
                              clip=dict(x=r[0], y=r[1], width=r[2], height=r[3], scale=1))
        return pictures.read_png(base64.b64decode(shot["data"]))

    def test_a_picture_that_changed_in_some_rows_reaches_the_screen(self):
        """The page puts only the changed rows of a picture on the canvas,
        outside the page's animation frames: the canvas and the screen still
        show the PC's whole page (F12 saves it), before and after the
        glove's hand moved."""
        self.open("program=demo&args=-i+village.fig&glove=mouse&screenshot=page")
        self.first_frame()

        def shown_is_the_page(n):
            canvas = self.stable_canvas(settle=1)
            self.page.key("F12", "F12", None, 123)
            page = pictures.read_png(self.folder_file("demo-%03d.png" % n))
            self.assertEqual(pictures.differences(canvas, page), 0, "the canvas is the PC's page")
            self.assertEqual(pictures.differences(self.shown_canvas(), page), 0, "the screen shows the PC's page")
            return page

        start = shown_is_the_page(1)
        r = self.page.eval("(() => { const r = document.getElementById('screen').getBoundingClientRect();"
                           " return [r.left, r.top, r.width, r.height]; })()")
        for f in (0.3, 0.5, 0.6):
            self.page.send("Input.dispatchMouseEvent", type="mouseMoved", x=r[0] + r[2] * f, y=r[1] + r[3] * f)
        self.until_canvas(lambda p: pictures.differences(start, p) > 0, "the pointer to move the glove's hand")
        moved = shown_is_the_page(2)
        width, height = start[0], start[1]
        rows = sum(1 for y in range(height)
                   if start[2][y * width * 3:(y + 1) * width * 3] != moved[2][y * width * 3:(y + 1) * width * 3])
        self.assertTrue(0 < rows < height, "%d of %d rows changed: not a change of some rows" % (rows, height))

    def test_a_save_survives_a_reload_and_loads_again(self):
        self.open("program=demo&args=cube.plg&glove=still")
        self.first_frame()
        # The glove's hand comes to rest once the box has answered.
        before = self.stable_canvas(settle=2)
        self.key("s")
        for c in "mine.plg":
            self.key(c)
        self.key("Enter")
        saved = self.folder_file("mine.plg")
        self.assertRegex(saved, rb"(?m)^\S+ 8 6\r?$", "an object of 8 vertices and 6 polygons, the cube, in PLG text")
        # The browser's storage has it after a reload.
        time.sleep(0.5)
        self.page.send("Page.reload")
        self.page.wait_for("window.Module && Module.deskvr && Module.deskvr.started", 60, "the page again")
        self.assertEqual(self.folder_file("mine.plg"), saved)
        # And demo loads it as the world it saved.
        self.open("program=demo&args=mine.plg&glove=still")
        self.first_frame()
        self.until_canvas(lambda p: pictures.differences(before, p) == 0, "the saved world to show as the one saved")
        self.assertNotIn("Could not", self.page.eval("document.getElementById('console').textContent"))

    def test_an_injected_gamepad_moves_the_hand(self):
        self.page.send("Page.addScriptToEvaluateOnNewDocument", source="""
            window.testPad = {id: 'test pad', index: 0, connected: true, mapping: 'standard', timestamp: 0,
                              axes: [0, 0, 0, 0], buttons: Array.from({length: 17}, () => ({pressed: false, value: 0}))};
            navigator.getGamepads = () => [window.testPad];""")
        self.open("program=demo&args=-i+village.fig&glove=gamepad")
        self.first_frame()
        rest = self.stable_canvas()
        self.page.eval("testPad.axes[0] = 1")
        self.until_canvas(lambda p: pictures.differences(rest, p) > 100, "the stick to move the hand")
        self.page.eval("testPad.axes[0] = 0")
        self.assertIn("a gamepad drives the glove", self.page.eval("document.getElementById('console').textContent"))


    # ---- a hidden page ----------------------------------------------------------
    def visible(self, shown):
        """The page as the browser shows it (the tab in front) or hides it."""
        self.page.eval("Object.defineProperty(document, 'visibilityState', {value: %r, configurable: true});"
                       "document.dispatchEvent(new Event('visibilitychange'))" % ("visible" if shown else "hidden"))

    def test_a_hidden_page_stops_the_pc_s_clock_and_makes_up_no_frames(self):
        # The waving glove's hand is drawn again all the time.
        self.open("program=demo&args=-i+village.fig")
        self.first_frame()
        start = self.page.eval("Module.deskvr.pcMs()")
        self.page.wait_for("Module.deskvr.pcMs() > %r" % (start + 200), 30, "the PC's clock to go on")
        self.visible(False)
        hidden_at = time.time()
        # The PC stops at its next wait, and then stands.
        deadline = time.time() + 30
        stopped = self.page.eval("Module.deskvr.pcMs()")
        while True:
            time.sleep(0.3)
            now = self.page.eval("Module.deskvr.pcMs()")
            if now == stopped:
                break
            self.assertLess(time.time(), deadline, "the PC's clock did not stop in a hidden page")
            stopped = now
        presented = self.page.eval("Module.deskvr.presented")
        time.sleep(2)
        self.assertEqual(self.page.eval("Module.deskvr.pcMs()"), stopped, "the PC's clock stood while hidden")
        self.assertEqual(self.page.eval("Module.deskvr.presented"), presented, "no pictures while hidden")
        self.visible(True)
        hidden_ms = (time.time() - hidden_at) * 1000
        # Shown again, it goes on from where it stood: the hidden time is not
        # made up (nor the frames and timer ticks in it), and pictures come.
        self.page.wait_for("Module.deskvr.pcMs() > %r" % stopped, 30, "the PC's clock to go on again")
        self.assertLess(self.page.eval("Module.deskvr.pcMs()") - stopped, hidden_ms / 2)
        self.page.wait_for("Module.deskvr.presented > %d" % presented, 30, "pictures again")
        self.assertIsNone(self.page.eval("Module.deskvr.ended"))

    # ---- a real glove box through Web Serial (the stand-in above) --------------
    def console(self):
        return self.page.eval("document.getElementById('console').textContent")

    def serial_page(self):
        """demo with the glove box on COM1 through Web Serial, the stand-in
        in the browser; once the page offers to connect it."""
        self.page.send("Page.addScriptToEvaluateOnNewDocument", source=SERIAL_STAND_IN)
        self.open("program=demo&args=-i+village.fig&com1=webserial")
        self.page.wait_for("!document.getElementById('serial').hidden", 60, "the button that connects the box")

    def connect_box(self):
        """Presses the page's button; waits for the program's sample requests
        to reach the port the button opened, and for the box's answers."""
        ports = self.page.eval("testSerial.ports")
        self.page.eval("document.getElementById('serial').click()")
        self.page.wait_for("testSerial.ports === %d && !!testSerial.port.readable" % (ports + 1), 30, "the port to open")
        sent = self.page.eval("testSerial.written.length")
        self.page.wait_for("testSerial.written.slice(%d).includes(0x41)" % sent, 30, "a sample request on the port")
        self.page.wait_for("document.getElementById('serial').textContent.includes('connected')", 30,
                           "the button to say the box is connected")

    def test_web_serial_opens_the_box_s_line_and_its_samples_move_the_hand(self):
        self.serial_page()
        # Connected at once, before the program has programmed its UART:
        # the port opens at the line's settings then, and again at each
        # change the program makes, one open after the other.
        self.page.eval("document.getElementById('serial').click()")
        self.first_frame()
        self.page.wait_for("(Module.deskvr.serial.lines[0].settings || {}).rate === 19200", 60, "the line's settings")
        self.page.wait_for("document.getElementById('serial').textContent.includes('connected')", 30,
                           "the button to say the box is connected")
        # The open at the line's last settings takes a moment after it began.
        self.page.wait_for("document.getElementById('console').textContent.includes("
                           "'COM1: the serial port is open at 19200 bit/s')", 30, "the port open at 19200 bit/s")
        # The line as the program programmed the UART: the box's 19200 bit/s,
        # 8 data bits, no parity, 1 stop bit, DTR and RTS on.
        self.assertEqual(self.page.eval("testSerial.opened.slice(-1)"),
                         [{"baudRate": 19200, "dataBits": 8, "stopBits": 1, "parity": "none"}])
        self.assertTrue(self.page.eval("!!testSerial.port.readable"), "the port is open")
        self.assertEqual(self.page.eval("testSerial.signals.slice(-1)"),
                         [{"dataTerminalReady": True, "requestToSend": True}])
        said = [l for l in self.console().splitlines() if "COM1" in l]
        self.assertIn("COM1: the serial port is open at 19200 bit/s", said[-1])
        self.assertNotIn("did not open", self.console())
        # The hand as it stands before any glove byte came (the box is silent
        # until it has a sample).
        before = self.stable_canvas(settle=1)
        self.page.eval("testSerial.sample = %s" % BOX_SAMPLE)
        # The program's bytes on the port: data mode 0, then sample requests
        # (what it sent before the port was there is gone; it asks again
        # when the box does not answer).
        self.page.wait_for("String.fromCharCode(...testSerial.written).includes('\\x1b\\nD0\\nA')", 30,
                           "data mode 0 and a request on the port")
        # The box's samples pose the hand: its sample moves the hand from
        # where it started, and another sample moves it again.
        self.until_canvas(lambda p: pictures.differences(before, p) > 100, "the box's sample to move the hand")
        posed = self.stable_canvas(settle=1)
        self.page.eval("testSerial.sample = [-20, -10, 2, 1, 0, 255]")
        self.until_canvas(lambda p: pictures.differences(posed, p) > 100, "another sample to move the hand again")
        self.assertIsNone(self.page.eval("Module.deskvr.ended"))

    def test_a_box_port_that_fails_to_open_or_is_lost_is_said_and_the_program_goes_on(self):
        self.serial_page()
        self.page.eval("testSerial.failOpen = true; document.getElementById('serial').click()")
        said = self.page.wait_for("document.getElementById('console').textContent.split('\\n')"
                                  ".filter((l) => l.includes('COM1') && l.includes('Failed to open'))", 30,
                                  "the page to say the port did not open")
        self.assertEqual(len(said), 1, said)
        self.assertIn("did not open", said[0])
        self.assertIn("Connect", self.page.eval("document.getElementById('serial').textContent"))
        self.assertIsNone(self.page.eval("Module.deskvr.ended"))
        # The button tries again.
        self.page.eval("testSerial.failOpen = false")
        self.connect_box()
        # Unplugged: said once, however many bytes the program goes on
        # sending, and the button offers to connect again.
        self.page.eval("testSerial.port.lose()")
        self.page.wait_for("document.getElementById('serial').textContent.includes('Connect')", 30,
                           "the button to offer a new connection")
        time.sleep(1.5)
        lost = [l for l in self.console().splitlines() if "COM1" in l and "lost" in l]
        self.assertEqual(len(lost), 1, lost)
        self.assertIn("Connect", lost[0])
        self.assertIsNone(self.page.eval("Module.deskvr.ended"))
        # The program goes on: a box connected again hears its requests.
        self.connect_box()
        self.assertIsNone(self.page.eval("Module.deskvr.ended"))


class FirefoxTest(SiteTest):
    """The first picture in Firefox ESR, where it can be driven."""

    def setUp(self):
        path = browser.find_firefox()
        if not path:
            self.skipTest("no firefox-esr on PATH and no DESKVR_FIREFOX")
        self.root = tempfile.mkdtemp(prefix="deskvr-site-")
        for name in os.listdir(SITE):
            shutil.copy(os.path.join(SITE, name), self.root)
        self.site = browser.Site(self.root)
        try:
            self.page = browser.Firefox(path)
        except (RuntimeError, OSError) as e:
            self.skipTest("firefox cannot be driven here: %s" % e)
        os.makedirs(SHOTS, exist_ok=True)

    def test_firefox_shows_the_first_picture(self):
        self.same_as_native("demo", ["-i", "village.fig"], "wait 1000\nsnap first.png\n" + QUIT, ["first.png"])
        self.assertGreater(self.page.eval("Module.deskvr.frames"), 0)
        self.shot("firefox-demo")


if __name__ == "__main__":
    unittest.main()
