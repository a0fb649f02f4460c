#!/usr/bin/python3
"""The page's figures: its frame time on the title and in the spa while the soap is rubbed on, at
768 x 1024 in headless Chromium, against the native runner on one thread on the same machine
(figures.scn beside this file, played by both; the page steps itself 1/60 s a frame as the
runner does), the download's size and the time from the navigation to the first title frame.

    bench/web/figures.py --makeover build/release/makeover --page build/web/page
                         [--feed-dir assets/demo-feed] [--loads 5]

A page frame is the step (input, actions, timers, the host's stand-ins) and the picture
(composing into the RGBA buffer, the copy into the canvas's image and putImageData); a native
one is the runner's update and draw with --stats. Nothing here is a pass or a fail.
"""

import argparse
import gzip
import os
import re
import statistics
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "web"))
sys.path.insert(0, os.path.join(HERE, "..", "..", "tests", "web"))

import cdp  # noqa: E402
import page_test  # noqa: E402
import serve  # noqa: E402


KINDS = ("frames", "steps", "pictures", "composes", "canvas")


def percentiles(samples):
    s = sorted(samples)
    if not s:
        return {}
    at = lambda q: s[min(len(s) - 1, int(q * len(s)))]  # noqa: E731
    return {"n": len(s), "p50": at(0.5), "p90": at(0.9), "p99": at(0.99), "mean": statistics.fmean(s)}


def native_figures(makeover, script):
    run = subprocess.run([makeover, "--headless", "--script", script, "--stats", "--threads", "1"],
                         capture_output=True, text=True, check=True)
    out = {}
    screen = None
    for line in (run.stdout + run.stderr).splitlines():
        m = re.match(r"screen (\w+): frames (\d+)", line)
        if m:
            screen = m.group(1)
            out[screen] = {"n": int(m.group(2))}
            continue
        m = re.match(r"(update|draw|total)\s+p50\s+([\d.]+) ms\s+p90\s+([\d.]+) ms\s+p99\s+([\d.]+) ms", line)
        if m and screen:
            out[screen][m.group(1)] = {"p50": float(m.group(2)), "p90": float(m.group(3)),
                                       "p99": float(m.group(4))}
    return out


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--makeover", required=True)
    parser.add_argument("--page", required=True)
    parser.add_argument("--feed-dir", default=os.path.join(HERE, "..", "..", "assets", "demo-feed"))
    parser.add_argument("--loads", type=int, default=5)
    args = parser.parse_args()
    script_path = os.path.join(HERE, "figures.scn")

    native = native_figures(args.makeover, script_path)

    server = serve.serve(args.page, args.feed_dir, 0)
    base = "http://127.0.0.1:%d" % server.server_address[1]
    page_stats = {}
    first_frames = []
    with cdp.Browser(width=768, height=1224) as browser:
        page = page_test.Page(browser, base, (768, 1024))
        marked = {"name": None}

        def on_mark(name):
            if marked["name"] not in (None, "none"):
                page_stats[marked["name"]] = {
                    k: browser.evaluate(f"makeover.stats.{k}") for k in KINDS}
            browser.evaluate("".join(f"makeover.stats.{k} = [];" for k in KINDS))
            marked["name"] = name

        page.open("manual&seed=7&offline&feed=")
        page_test.play(page, page_test.Script(script_path), None, None, lambda online: None, on_mark)
        on_mark("none")

        # A player's load: the page running on its animation frames, from the navigation.
        for _ in range(args.loads):
            browser.navigate(f"{base}/?seed=7&offline&feed=&load={len(first_frames)}")
            first_frames.append(browser.wait_for("window.makeover && makeover.stats.firstFrameMs", 60))
        browser.pump(3)
        live = browser.evaluate("makeover.stats.frames")
    server.shutdown()

    print("frame time at 768x1024, ms (p50 / p90 / p99):")
    for screen in ("Splash", "Spa"):
        p = {k: percentiles(v) for k, v in page_stats.get(screen, {}).items()}
        n = native.get(screen, {})
        if not p or not n:
            print(f"  {screen}: not measured")
            continue
        print(f"  {screen}: page {p['frames']['n']} frames, native {n['n']}")
        for mine, theirs, label in (("frames", "total", "frame"), ("steps", "update", "step/update"),
                                    ("pictures", "draw", "picture/draw")):
            a, b = p[mine], n[theirs]
            ratio = a["p50"] / b["p50"] if b["p50"] > 0 else float("inf")
            print(f"    {label:13s} page {a['p50']:7.3f} / {a['p90']:7.3f} / {a['p99']:7.3f}   "
                  f"native {b['p50']:7.3f} / {b['p90']:7.3f} / {b['p99']:7.3f}   p50 ratio {ratio:5.1f}x")
        for mine, label in (("composes", "  composing"), ("canvas", "  canvas")):
            a = p[mine]
            print(f"    {label:13s} page {a['p50']:7.3f} / {a['p90']:7.3f} / {a['p99']:7.3f}")
    lp = percentiles(live)
    print(f"  title on animation frames (3 s after the first frame): p50 {lp['p50']:.3f} "
          f"p90 {lp['p90']:.3f} p99 {lp['p99']:.3f} ms over {lp['n']} frames")

    print("download:")
    total = total_gz = 0
    for name in ("index.html", "host.js", "game.js", "game.wasm", "game.data"):
        with open(os.path.join(args.page, name), "rb") as f:
            body = f.read()
        gz = len(gzip.compress(body, 6))
        total += len(body)
        total_gz += gz
        print(f"  {name:10s} {len(body) / 1024:9.1f} KiB  gzip {gz / 1024:9.1f} KiB")
    print(f"  in all     {total / 1024:9.1f} KiB  gzip {total_gz / 1024:9.1f} KiB")
    print(f"first title frame after the navigation: median {statistics.median(first_frames):.0f} ms "
          f"(of {len(first_frames)} loads: {', '.join(f'{t:.0f}' for t in first_frames)})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
