"""Drives a headless browser for the web tests: the site served on
127.0.0.1, Chromium through the DevTools protocol (python3-websocket)."""
import base64
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time
import urllib.request

import websocket


def find_browser(setting, names):
    """The browser the variable `setting` names, else the first of `names`
    on PATH; None if none."""
    named = os.environ.get(setting)
    if named:
        return named if os.access(named, os.X_OK) else shutil.which(named)
    for name in names:
        path = shutil.which(name)
        if path:
            return path
    return None


def find_chromium():
    return find_browser("DESKVR_CHROMIUM", ("chromium", "chromium-browser"))


def find_firefox():
    return find_browser("DESKVR_FIREFOX", ("firefox-esr", "firefox"))


class Quiet(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".js": "text/javascript"}

    def log_message(self, *args):
        pass

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


class Site:
    """A folder served on 127.0.0.1 at a free port, in a thread."""

    def __init__(self, folder):
        handler = functools.partial(Quiet, directory=folder)
        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class Browser:
    """A headless browser with a new empty profile, started until it names
    its remote end; what both kinds share."""

    def _launch(self, argv, listening, timeout=60):
        """Starts `argv`; the match of `listening` in the line of its error
        stream that names the remote end."""
        self.proc = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        deadline = time.time() + timeout
        while time.time() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            m = re.search(listening, line)
            if m:
                threading.Thread(target=self._drain, daemon=True).start()
                return m
        self.close()
        raise RuntimeError("%s did not start its remote end" % os.path.basename(argv[0]))

    def _drain(self):
        for _ in self.proc.stderr:
            pass

    def _save(self, path, data):
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def send(self, method, **params):
        """One command over the protocol's socket and its answer; what else
        comes meanwhile is kept in `events`."""
        self.next_id += 1
        my_id = self.next_id
        self.ws.send(json.dumps({"id": my_id, "method": method, "params": params}))
        while True:
            msg = json.loads(self.ws.recv())
            if msg.get("id") == my_id:
                error = self._error(msg)
                if error:
                    raise RuntimeError("%s: %s" % (method, error))
                return msg.get("result", {})
            self.events.append(msg)

    def wait_for(self, expression, timeout=30, what=None):
        """Polls `expression` until it is truthy; its value."""
        deadline = time.time() + timeout
        while True:
            v = self.eval(expression)
            if v:
                return v
            if time.time() > deadline:
                raise AssertionError("timed out waiting for %s" % (what or expression))
            time.sleep(0.05)

    def canvas_rgb(self):
        """The canvas's pixels: width, height, bytes (red green blue)."""
        v = self.eval("""(() => { const c = document.getElementById('screen');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = ''; for (let i = 0; i < d.length; i += 4) s += String.fromCharCode(d[i], d[i+1], d[i+2]);
            return [c.width, c.height, btoa(s)]; })()""")
        return v[0], v[1], base64.b64decode(v[2])

    def close(self):
        if getattr(self, "ws", None):
            try:
                self.ws.close()
            except Exception:
                pass
        if getattr(self, "proc", None) and self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        shutil.rmtree(self.profile, ignore_errors=True)


class Chromium(Browser):
    """Headless Chromium with a new empty profile; one page, driven through
    the DevTools protocol."""

    def __init__(self, path, extra_flags=()):
        self.profile = tempfile.mkdtemp(prefix="deskvr-chromium-")
        flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                 "--disable-background-networking", "--disable-component-update", "--disable-sync",
                 "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                 "--window-size=1024,900"] + list(extra_flags)
        # The sandbox needs an unprivileged user: as root it cannot start.
        if os.geteuid() == 0:
            flags.append("--no-sandbox")
        found = self._launch([path] + flags + ["about:blank"], r"DevTools listening on ws://[^:]+:(\d+)/", 30)
        port = int(found.group(1))
        deadline = time.time() + 30
        pages = []
        while time.time() < deadline and not pages:
            with urllib.request.urlopen("http://127.0.0.1:%d/json/list" % port) as r:
                pages = [t for t in json.load(r) if t.get("type") == "page"]
            if not pages:
                time.sleep(0.1)
        self.ws = websocket.create_connection(pages[0]["webSocketDebuggerUrl"], timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("Page.enable")
        self.send("Runtime.enable")

    @staticmethod
    def _error(msg):
        return msg.get("error")

    def eval(self, expression, await_promise=False):
        r = self.send("Runtime.evaluate", expression=expression, returnByValue=True, awaitPromise=await_promise)
        if "exceptionDetails" in r:
            raise RuntimeError("%s: %s" % (expression, r["exceptionDetails"]))
        return r["result"].get("value")

    def goto(self, url):
        self.send("Page.navigate", url=url)

    def screenshot(self, path):
        self._save(path, self.send("Page.captureScreenshot", format="png")["data"])

    def key(self, key, code=None, text=None, key_code=0, modifiers=0):
        """One key press and release, as the DOM sees a real one."""
        down = dict(type="keyDown", key=key, code=code or key, windowsVirtualKeyCode=key_code,
                    modifiers=modifiers)
        if text:
            down["text"] = text
        self.send("Input.dispatchKeyEvent", **down)
        self.send("Input.dispatchKeyEvent", type="keyUp", key=key, code=code or key,
                  windowsVirtualKeyCode=key_code, modifiers=modifiers)


class Firefox(Browser):
    """Headless Firefox with a new empty profile, driven through WebDriver
    BiDi; the few calls the tests make of Chromium."""

    def __init__(self, path):
        self.profile = tempfile.mkdtemp(prefix="deskvr-firefox-")
        url = self._launch([path, "--headless", "--no-remote", "--profile", self.profile,
                            "--remote-debugging-port=0", "about:blank"], r"WebDriver BiDi listening on (ws://\S+)").group(1)
        self.ws = websocket.create_connection(url + "/session", timeout=60, suppress_origin=True)
        self.next_id = 0
        self.events = []
        self.send("session.new", capabilities={})
        self.context = self.send("browsingContext.getTree")["contexts"][0]["context"]

    @staticmethod
    def _error(msg):
        return msg.get("message") if msg.get("type") == "error" else None

    def eval(self, expression):
        r = self.send("script.evaluate", expression="JSON.stringify(%s)" % expression,
                      target={"context": self.context}, awaitPromise=False)
        if r.get("type") == "exception":
            raise RuntimeError("%s: %s" % (expression, r.get("exceptionDetails", {}).get("text")))
        v = r["result"].get("value")
        return None if v is None else json.loads(v)

    def goto(self, url):
        self.send("browsingContext.navigate", context=self.context, url=url, wait="complete")

    def screenshot(self, path):
        self._save(path, self.send("browsingContext.captureScreenshot", context=self.context)["data"])
