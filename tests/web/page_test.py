#!/usr/bin/python3
"""The page in a real browser: headless Chromium, driven over the DevTools protocol (web/cdp.py),
loads the built page from a server on 127.0.0.1 (web/serve.py) and plays a scenario script
(makeover.scn beside this file) with real mouse and key events on its canvas, stepping the game
itself (the page's manual mode: each frame 1/60 s, as the headless runner steps). At each `shot`
the canvas must hold the same pixels as the native runner's shot of the same line. Then the page
reloads and must find the sound switch, the unlocked skirts and the photo kept in the browser's
storage; the save and share downloads must have come; no console error may have been reported.
Last, pages given bad input must play on with one console line each: a banner feed that is not
JSON, an asset package whose copy of one button image is damaged, a size that is not WxH (the
page keeps the default), a feed address on another origin, a feed whose poster is on another
host (the game's fetch reaches the page's own origin only).

    page_test.py --makeover BUILD/makeover --page BUILD-WEB/page --feed-dir assets/demo-feed
                 --script tests/web/makeover.scn --work DIR

Exit status 0 when everything held, 1 when something did not, 77 (skipped) without a built page
or with one older than the runner.
"""

import argparse
import base64
import io
import json
import os
import re
import shlex
import struct
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))

import cdp  # noqa: E402
import serve  # noqa: E402

from PIL import Image  # noqa: E402  python3-pil

STEP = 1 / 60
# The button whose copy in the damaged package does not decode: the title shows it, and the
# game can be played without it.
BROKEN_IMAGE = "BT_More_Game.png"
NOT_JSON = b"<html><body>Service unavailable</body></html>\n"


class Failure(Exception):
    pass


def f32(x):
    """x rounded to a float, as the runner's float arithmetic rounds each result."""
    return struct.unpack("f", struct.pack("f", x))[0]


class Script:
    """The lines of a scenario script, and its #! flags."""

    def __init__(self, path):
        self.path = path
        self.flags = {}
        self.lines = []
        with open(path, encoding="utf-8") as f:
            for number, raw in enumerate(f, 1):
                line = raw.split("#", 1)[0].strip() if not raw.startswith("#!") else ""
                # `# mark NAME`: a point the caller of play() is told of (the figures' screens).
                if raw.startswith("# mark "):
                    line = "#mark " + raw[len("# mark "):].strip()
                if raw.startswith("#!") and number == 1:
                    words = shlex.split(raw[2:])
                    self.flags = dict(zip(words[0::2], words[1::2]))
                if line:
                    self.lines.append((number, line))


class Page:
    """The page in the browser, as the script's lines reach it."""

    def __init__(self, browser, base, size):
        self.b = browser
        self.base = base
        self.w, self.h = size

    def open(self, query, path="/"):
        self.b.navigate(f"{self.base}{path}?{query}")
        self.b.wait_for("window.makeover && window.makeover.started", 60)
        rect = self.b.evaluate("(() => { const r = document.getElementById('game')"
                               ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        self.left, self.top, width, height = rect
        # At one CSS pixel a frame pixel, a frame point is exactly where the event lands.
        if (width, height) != (self.w, self.h):
            raise Failure(f"the canvas is shown at {width}x{height}, not {self.w}x{self.h}")

    def reload(self):
        self.b.reload()
        self.b.wait_for("window.makeover && window.makeover.started", 60)

    def advance(self, frames):
        if frames > 0:
            self.b.evaluate(f"makeover.advance({int(frames)})")

    def inputs(self):
        return self.b.evaluate("makeover.inputs")

    def wait_input(self, before):
        self.b.wait_for(f"makeover.inputs > {before}", 10, poll=0.005)

    def touch(self, kind, p):
        before = self.inputs()
        buttons = 0 if kind == "mouseReleased" else 1
        self.b.mouse(kind, self.left + p[0], self.top + p[1], buttons)
        self.wait_input(before)

    def back(self):
        before = self.inputs()
        self.b.key("Escape", "Escape", 27)
        self.wait_input(before)

    def node(self, name, dx=0.0, dy=0.0):
        p = self.b.evaluate(f"makeover.nodePoint({json.dumps(name)}, {dx}, {dy})")
        if not p:
            raise Failure(f"no node '{name}' on the page")
        return (p["x"], p["y"])

    def resolve(self, point):
        """A point of a line as the runner resolves it: `@X,Y` design points, `node NAME+DX,DY`."""
        m = re.fullmatch(r"@(-?[0-9.]+),(-?[0-9.]+)", point)
        if m:
            sx, sy = self.w / 768, self.h / 1024
            x, y = f32(float(m.group(1)) * sx), f32(float(m.group(2)) * sy)
            return (x, f32(f32(self.h) - y))
        m = re.fullmatch(r"node ([A-Za-z_0-9]+)(?:([+-][0-9.]+),([+-]?[0-9.]+))?", point)
        if m:
            dx = float(m.group(2)) if m.group(2) else 0.0
            dy = float(m.group(3)) if m.group(3) else 0.0
            return self.node(m.group(1), dx, dy)
        raise Failure(f"a point the test does not know: {point}")

    def key(self, name):
        return self.b.evaluate(f"makeover.key({json.dumps(name)})")

    def canvas(self):
        """The canvas's pixels, RGBA."""
        data = self.b.evaluate("""(() => {
            const c = document.getElementById('game');
            const d = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
            let s = '';
            for (let i = 0; i < d.length; i += 0x8000)
              s += String.fromCharCode.apply(null, d.subarray(i, i + 0x8000));
            return btoa(s);
          })()""")
        return base64.b64decode(data)


def split_point_args(rest):
    """`node A @X,Y 40` -> ['node A', '@X,Y', '40']: node names keep their word."""
    words = rest.split()
    out = []
    i = 0
    while i < len(words):
        if words[i] == "node" and i + 1 < len(words):
            out.append("node " + words[i + 1])
            i += 2
        else:
            out.append(words[i])
            i += 1
    return out


def compare(name, page_rgba, native_png, size, work):
    native = Image.open(native_png).convert("RGBA")
    if native.size != size:
        raise Failure(f"{name}: the runner's shot is {native.size}, the canvas {size}")
    want = native.tobytes()
    if want == page_rgba:
        return
    differing, largest = 0, 0
    for i in range(0, len(want), 4):
        if want[i:i + 4] != page_rgba[i:i + 4]:
            differing += 1
            largest = max(largest, max(abs(a - b) for a, b in zip(want[i:i + 3], page_rgba[i:i + 3])))
    actual = os.path.join(work, name.replace(".png", "-page.png"))
    Image.frombytes("RGBA", size, page_rgba).save(actual)
    raise Failure(f"{name}: {differing} pixels differ from the runner's shot (largest difference "
                  f"{largest}); the canvas is {actual}")


def play(page, script, native_dir, work, network, on_mark=None):
    """Every line of the script through the page; the shots compared."""
    shots = 0
    launched = False
    for number, line in script.lines:
        op, _, rest = line.partition(" ")
        where = f"{os.path.basename(script.path)}:{number}: {line}"
        try:
            if op == "launch":
                launched = True
            elif op == "online":
                if launched:
                    network(rest == "on")
            elif op == "wait":
                page.advance(round(float(rest) / STEP))
            elif op == "frames":
                page.advance(int(rest))
            elif op == "tap":
                p = page.resolve(rest)
                page.touch("mousePressed", p)
                page.advance(1)
                page.touch("mouseReleased", p)
                page.advance(1)
            elif op in ("down", "move", "up"):
                kind = {"down": "mousePressed", "move": "mouseMoved", "up": "mouseReleased"}[op]
                page.touch(kind, page.resolve(rest))
            elif op == "drag":
                a, b, n = split_point_args(rest)
                start, end, count = page.resolve(a), page.resolve(b), int(n)
                page.touch("mousePressed", start)
                page.advance(1)
                delta = (f32(end[0] - start[0]), f32(end[1] - start[1]))
                for i in range(1, count + 1):
                    f = f32(f32(i) / f32(count))
                    p = (f32(start[0] + f32(delta[0] * f)), f32(start[1] + f32(delta[1] * f)))
                    page.touch("mouseMoved", p)
                    page.advance(1)
                page.touch("mouseReleased", end)
                page.advance(1)
            elif op == "back":
                page.back()
            elif op == "background":
                # The page's own video: the host call of the last frame started it.
                if not page.b.evaluate("makeover.videoShown"):
                    raise Failure("no video covers the game")
            elif op == "foreground":
                for _ in range(60 * 10):
                    if not page.b.evaluate("makeover.videoShown"):
                        break
                    page.advance(1)
                else:
                    raise Failure("the video did not end")
            elif op == "reward":
                pass  # the page's video reported it as it ended
            elif op == "shot":
                compare(rest, page.canvas(), os.path.join(native_dir, rest), (page.w, page.h), work)
                shots += 1
            elif op == "expect":
                words = rest.split()
                if words[0] == "key":
                    want = words[2]
                    got = page.key(words[1])
                    if (got or "absent") != want and not (want in ("false", "0") and got == ""):
                        raise Failure(f"the page's store holds {got!r}")
            elif op == "#mark":
                if on_mark:
                    on_mark(rest)
            elif op in ("dump",):
                pass
            else:
                raise Failure(f"a line the test does not play: {op}")
        except Failure as e:
            # What the page showed then, for the one who reads the failure.
            at = os.path.join(work, f"failed-at-line-{number}.png")
            Image.frombytes("RGBA", (page.w, page.h), page.canvas()).save(at)
            raise Failure(f"{where}: {e} (the canvas then: {at})") from None
    return shots


def console_errors(browser):
    return [c for c in browser.console if c[0] in ("error", "exception", "assert")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--makeover", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--feed-dir", required=True)
    parser.add_argument("--script", required=True)
    parser.add_argument("--work", required=True)
    args = parser.parse_args()

    if not os.path.isfile(os.path.join(args.page, "game.wasm")):
        print(f"skipped: no page built in {args.page} (cmake --preset web && cmake --build "
              f"--preset web)")
        return 77
    # A page built before this runner may hold older code than the runner it is compared with:
    # skipped, unless the caller has just built the web preset (scripts/test says so with
    # MAKEOVER_WEB_PAGE_CURRENT=1).
    if (os.environ.get("MAKEOVER_WEB_PAGE_CURRENT") != "1" and
            os.path.getmtime(os.path.join(args.page, "game.wasm")) < os.path.getmtime(args.makeover)):
        print(f"skipped: the page in {args.page} is older than {args.makeover} (cmake --build "
              f"--preset web)")
        return 77
    if not cdp.find_chromium():
        print("skipped: no chromium (scripts/setup --web)")
        return 77

    os.makedirs(args.work, exist_ok=True)
    native_dir = os.path.join(args.work, "native")
    downloads = os.path.join(args.work, "downloads")
    for d in (native_dir, downloads):
        os.makedirs(d, exist_ok=True)
        for name in os.listdir(d):
            os.remove(os.path.join(d, name))
    data_dir = os.path.join(args.work, "native-data")
    subprocess.run(["rm", "-rf", data_dir], check=True)

    started = time.monotonic()
    script = Script(args.script)
    size = tuple(int(v) for v in script.flags.get("--size", "768x1024").split("x"))
    seed = script.flags.get("--seed", "0")
    run = subprocess.run([args.makeover, "--headless", "--script", args.script, "--shots",
                          native_dir, "--data", data_dir], capture_output=True, text=True)
    if run.returncode != 0:
        print(f"the runner could not play {args.script} ({run.returncode}):\n{run.stderr}")
        return 1

    # The damaged package: the button's bytes changed in the middle, its length kept.
    with open(os.path.join(args.page, "game.js"), encoding="utf-8") as f:
        m = re.search(r'"filename":\s*"/assets/' + re.escape(BROKEN_IMAGE) +
                      r'",\s*"start":\s*(\d+),\s*"end":\s*(\d+)', f.read())
    if not m:
        print(f"the package lists no {BROKEN_IMAGE}")
        return 1
    start, end = int(m.group(1)), int(m.group(2))
    with open(os.path.join(args.page, "game.data"), "rb") as f:
        package = bytearray(f.read())
    middle = (start + end) // 2
    package[middle:middle + 64] = bytes(b ^ 0x5A for b in package[middle:middle + 64])
    # A feed whose poster addresses begin with this page's origin but name another host.
    with open(os.path.join(args.feed_dir, "feed.json"), "rb") as f:
        feed_body = f.read()
    origin = {}
    extra = {"/test/not-json-feed.json": ("application/json", NOT_JSON),
             "/test/elsewhere-feed.json": ("application/json", lambda: feed_body.replace(
                 serve.DEMO_ORIGIN, origin["page"].encode() + b".example.org"))}
    for name, kind in (("index.html", "text/html"), ("host.js", "text/javascript"),
                       ("game.js", "text/javascript"), ("game.wasm", "application/wasm")):
        with open(os.path.join(args.page, name), "rb") as f:
            extra[f"/broken/{name}"] = (kind, f.read())
    extra["/broken/"] = extra["/broken/index.html"]
    extra["/broken/game.data"] = ("application/octet-stream", bytes(package))

    server = serve.serve(args.page, args.feed_dir, 0, extra)
    host, port = server.server_address[:2]
    base = f"http://{host}:{port}"
    origin["page"] = base
    failures = []
    with cdp.Browser(width=size[0], height=size[1] + 200, downloads=downloads) as browser:
        page = Page(browser, base, size)

        def network(online):
            # The browser's connectivity: the page's online and offline events follow it.
            browser.page("Network.enable")
            conditions = {"latency": 0, "downloadThroughput": -1, "uploadThroughput": -1}
            browser.page("Network.emulateNetworkConditions", dict(conditions, offline=True))
            if online:
                browser.page("Network.emulateNetworkConditions", dict(conditions, offline=False))
            browser.pump(0.05)

        query = f"manual&seed={seed}&size={size[0]}x{size[1]}&feed="
        online_at_start = not any(l == "online off" for _, l in script.lines[:2])
        try:
            page.open(query + ("" if online_at_start else "&offline"))
            # The game's music asked for at launch; heard only from the first touch on.
            before = browser.evaluate("[makeover.musicState, makeover.audioUnlocked]")
            shots = play(page, script, native_dir, args.work, network)
            print(f"page: {shots} shots the same as the runner's")
            browser.pump(0.5)
            after = browser.evaluate("[makeover.audioUnlocked, makeover.soundsDecoded]")
            if before != ["playing", False] or not after[0] or after[1] < 1:
                failures.append(f"sound: music and context {before} before the first touch, "
                                f"context and sounds decoded {after} after the play")
            browser.evaluate("makeover.persisted()", await_promise=True)
            network(True)
            # Reloaded: the store and the data folder come back from the browser's storage.
            page.reload()
            kept = {"isSound": page.key("isSound"), "V4VC_PlayVideo6": page.key("V4VC_PlayVideo6"),
                    "photo": browser.evaluate("makeover.hasFile('RenderedImage.png')")}
            if kept != {"isSound": "false", "V4VC_PlayVideo6": "true", "photo": True}:
                failures.append(f"after the reload the page found {kept}")
            else:
                print("page: the sound switch, the unlocked skirts and the photo kept")
            browser.pump(0.5)
            got = sorted(os.listdir(downloads))
            if got != ["makeover-photo-share.png", "makeover-photo.png"]:
                failures.append(f"downloads: {got}")
            for name in got:
                with open(os.path.join(downloads, name), "rb") as f:
                    if f.read(8) != b"\x89PNG\r\n\x1a\n":
                        failures.append(f"the download {name} is not a PNG")
        except Failure as e:
            failures.append(str(e))
        errors = console_errors(browser)
        if errors:
            failures.append("console errors: " + "; ".join(t for _, t in errors[:5]))

        # Bad input: each page plays on (play, then the activity select) with one console line.
        cases = (("a feed that is not JSON", "/", f"manual&seed={seed}&feed=/test/not-json-feed.json",
                  "not JSON"),
                 ("a damaged image", "/broken/", f"manual&seed={seed}&offline&feed=", BROKEN_IMAGE),
                 ("a size that is not WxH", "/", f"manual&seed={seed}&offline&feed=&size=768x",
                  'size "768x"'),
                 ("a feed on another origin", "/", f"manual&seed={seed}&feed=http://127.0.0.2:1/f",
                  "not on this page's origin"),
                 ("a poster on another origin", "/", f"manual&seed={seed}&feed=/test/elsewhere-feed.json",
                  "own origin only"))
        for what, path, q, word in cases:
            try:
                browser.console.clear()
                page.open(q, path)
                page.advance(round(8.5 / STEP))
                browser.pump(0.2)
                said = [t for _, t in browser.console if word in t]
                page.touch("mousePressed", page.node("playButton"))
                page.advance(1)
                page.touch("mouseReleased", page.node("playButton"))
                page.advance(round(2.5 / STEP))
                playing = browser.evaluate("makeover.nodePoint('activityButtons1') !== null")
                if len(said) != 1 or not playing or console_errors(browser):
                    failures.append(f"{what}: console lines naming it {said}, activity select "
                                    f"{'shown' if playing else 'not shown'}, errors "
                                    f"{console_errors(browser)}")
                else:
                    print(f"page: {what}: one console line ({said[0]}), still playing")
            except (Failure, TimeoutError) as e:
                failures.append(f"{what}: {e}")
    server.shutdown()
    for f in failures:
        print(f"FAILED: {f}")
    print(f"page test: {time.monotonic() - started:.1f} s")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
