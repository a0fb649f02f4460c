"""A small client of the DevTools protocol for the page's test: starts a headless Chromium of its
own (a fresh profile in a temporary folder, no background networking, listening for the
protocol on 127.0.0.1 only), opens one page target and sends commands to it over a websocket
(Debian's python3-websocket), keeping the console messages and exceptions the page reports.
"""

import json
import os
import re
import shutil
import subprocess
import tempfile
import threading
import time

import websocket  # python3-websocket


def find_chromium():
    """Chromium's path: $CHROMIUM, else the first of chromium / chromium-browser on PATH."""
    if os.environ.get("CHROMIUM"):
        return os.environ["CHROMIUM"]
    for name in ("chromium", "chromium-browser"):
        path = shutil.which(name)
        if path:
            return path
    return None


class Browser:
    """A headless Chromium and one page of it. Use as a context manager."""

    def __init__(self, chromium=None, width=800, height=1200, downloads=None, timeout=30):
        self.chromium = chromium or find_chromium()
        if not self.chromium:
            raise RuntimeError("no chromium on PATH (scripts/setup --web)")
        self.profile = tempfile.mkdtemp(prefix="makeover-chromium-")
        self.width, self.height = width, height
        self.downloads = downloads
        self.timeout = timeout
        self.proc = None
        self.ws = None
        self.next_id = 0
        self.lock = threading.Lock()
        self.console = []     # (level, text) of every console message and exception
        self.events = []      # other events, (method, params)

    def __enter__(self):
        args = [self.chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update",
                "--disable-sync", "--disable-extensions", "--mute-audio",
                "--autoplay-policy=user-gesture-required",
                "--remote-debugging-address=127.0.0.1", "--remote-debugging-port=0",
                f"--user-data-dir={self.profile}", f"--window-size={self.width},{self.height}",
                "about:blank"]
        # Chromium refuses to start as root with its sandbox; users are not root.
        if hasattr(os, "geteuid") and os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE, text=True)
        browser_ws = None
        deadline = time.monotonic() + self.timeout
        while time.monotonic() < deadline:
            line = self.proc.stderr.readline()
            if not line:
                break
            m = re.search(r"DevTools listening on (ws://127\.0\.0\.1:\d+/\S+)", line)
            if m:
                browser_ws = m.group(1)
                break
        if not browser_ws:
            self.close()
            raise RuntimeError("chromium did not start its DevTools endpoint")
        threading.Thread(target=self._drain_stderr, daemon=True).start()
        self.ws = websocket.create_connection(browser_ws, timeout=self.timeout,
                                              suppress_origin=True)
        target = self.send("Target.createTarget", {"url": "about:blank"})["targetId"]
        self.session = self.send("Target.attachToTarget",
                                 {"targetId": target, "flatten": True})["sessionId"]
        for domain in ("Page", "Runtime", "Log"):
            self.page(f"{domain}.enable")
        if self.downloads:
            self.send("Browser.setDownloadBehavior",
                      {"behavior": "allow", "downloadPath": self.downloads})
        return self

    def _drain_stderr(self):
        for _ in self.proc.stderr:
            pass

    def __exit__(self, *exc):
        self.close()

    def close(self):
        if self.ws:
            try:
                self.ws.close()
            except OSError:
                pass
            self.ws = None
        if self.proc:
            self.proc.terminate()
            try:
                self.proc.wait(10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
            self.proc = None
        shutil.rmtree(self.profile, ignore_errors=True)

    def _record(self, message):
        method = message.get("method", "")
        params = message.get("params", {})
        if method == "Runtime.consoleAPICalled":
            text = " ".join(str(a.get("value", a.get("description", ""))) for a in params["args"])
            self.console.append((params["type"], text))
        elif method == "Runtime.exceptionThrown":
            d = params["exceptionDetails"]
            text = d.get("exception", {}).get("description") or d.get("text", "")
            self.console.append(("exception", text))
        elif method == "Log.entryAdded":
            e = params["entry"]
            self.console.append((e["level"], f"{e.get('source')}: {e['text']} {e.get('url', '')}"))
        else:
            self.events.append((method, params))

    def send(self, method, params=None, session=None):
        """One command; its result (raises on a protocol error)."""
        with self.lock:
            self.next_id += 1
            mid = self.next_id
            message = {"id": mid, "method": method, "params": params or {}}
            if session:
                message["sessionId"] = session
            self.ws.send(json.dumps(message))
            while True:
                reply = json.loads(self.ws.recv())
                if reply.get("id") == mid:
                    if "error" in reply:
                        raise RuntimeError(f"{method}: {reply['error']}")
                    return reply.get("result", {})
                self._record(reply)

    def page(self, method, params=None):
        return self.send(method, params, self.session)

    def pump(self, seconds=0.0):
        """Takes in the events that came, waiting up to `seconds` for more."""
        deadline = time.monotonic() + seconds
        with self.lock:
            while True:
                left = deadline - time.monotonic()
                self.ws.settimeout(max(0.01, left))
                try:
                    self._record(json.loads(self.ws.recv()))
                except websocket.WebSocketTimeoutException:
                    if left <= 0:
                        break
                if time.monotonic() >= deadline:
                    break
            self.ws.settimeout(self.timeout)

    def evaluate(self, expression, await_promise=False):
        """The value of a JavaScript expression in the page (raises on an exception)."""
        r = self.page("Runtime.evaluate", {"expression": expression, "returnByValue": True,
                                           "awaitPromise": await_promise})
        if "exceptionDetails" in r:
            d = r["exceptionDetails"]
            raise RuntimeError(d.get("exception", {}).get("description") or d.get("text"))
        return r["result"].get("value")

    def wait_for(self, expression, timeout=30.0, poll=0.05):
        """Waits until the expression is truthy; its value."""
        deadline = time.monotonic() + timeout
        while True:
            value = self.evaluate(expression)
            if value:
                return value
            if time.monotonic() > deadline:
                raise TimeoutError(f"waited {timeout} s for {expression}")
            self.pump(poll)

    def navigate(self, url):
        self.page("Page.navigate", {"url": url})

    def reload(self):
        self.page("Page.reload", {"ignoreCache": True})

    def mouse(self, kind, x, y, buttons=1):
        """A real mouse event at page coordinates (CSS pixels): pressed, moved or released."""
        params = {"type": kind, "x": x, "y": y, "button": "left", "buttons": buttons,
                  "clickCount": 1 if kind != "mouseMoved" else 0}
        self.page("Input.dispatchMouseEvent", params)

    def key(self, key, code, key_code):
        for kind in ("keyDown", "keyUp"):
            self.page("Input.dispatchKeyEvent", {"type": kind, "key": key, "code": code,
                                                 "windowsVirtualKeyCode": key_code})
