"""Cross-promotion posters: the two built-in poster images, and the demo banner feed (a JSON
file and poster images for three made-up games) that a local test server can serve.

The close button is a child of the poster at (655, 885) on the portrait poster and (885, 655)
on the landscape one, so both keep that corner free. Depends on layout.py, paint.py, style.py.
"""

import json
import math

import layout as L
from paint import (Canvas, alpha, bokeh, circle, darken, ellipse, fill, fill_stroke, heart,
                   lighten, linear, poly, radial, rgb, rounded_rect, seeded, smooth, star, stroke,
                   text)
from style import GOLD, HOT, LINE, MINT, PINK, SKY, VIOLET, WHITE, pill

DEMO_BASE = "http://127.0.0.1:8765/demo-feed/"
GAMES = [
    ("petparlor", "Pet Parlor", "Wash, brush and dress up puppies!", "#7cc8ff", "#b9ecff"),
    ("cakeshop", "Cake Shop", "Bake the sweetest cakes in town!", "#ff9ccf", "#ffe3f1"),
    ("castle", "Castle Ball", "Get the princess ready for the ball!", "#b993ff", "#efe6ff"),
]


def puppy(ctx, cx, cy, s):
    col = rgb("#f2c68f")
    for side in (-1, 1):
        ellipse(ctx, cx + side * 70 * s, cy - 10 * s, 30 * s, 56 * s, side * 0.3)
        fill_stroke(ctx, darken(col, 0.25), LINE, 3)
    circle(ctx, cx, cy, 80 * s)
    fill_stroke(ctx, radial(cx - 20 * s, cy - 20 * s, 100 * s, [(0, lighten(col, 0.4)), (1, col)]),
                LINE, 3)
    for side in (-1, 1):
        circle(ctx, cx + side * 28 * s, cy - 10 * s, 10 * s)
        fill(ctx, LINE)
        circle(ctx, cx + side * 25 * s, cy - 14 * s, 3.5 * s)
        fill(ctx, WHITE)
    ellipse(ctx, cx, cy + 22 * s, 16 * s, 11 * s)
    fill(ctx, LINE)
    ctx.new_sub_path()
    ctx.arc(cx, cy + 34 * s, 16 * s, 0.3, 2.8)
    stroke(ctx, LINE, 3)
    for k in range(6):
        a = k * 1.05
        circle(ctx, cx + 130 * s * math.cos(a), cy + 110 * s * math.sin(a), 18 * s)
        fill_stroke(ctx, (1, 1, 1, 0.3), (1, 1, 1, 0.8), 2)


def cake(ctx, cx, cy, s):
    for k, (w, c) in enumerate(((200, "#ffd6ea"), (150, "#fff3c4"), (100, "#ff9ccf"))):
        y = cy + 60 * s - k * 62 * s
        rounded_rect(ctx, cx - w / 2 * s, y - 30 * s, w * s, 62 * s, 14 * s)
        fill_stroke(ctx, rgb(c), LINE, 3)
        for j in range(5):
            circle(ctx, cx - w / 2 * s + (j + 0.5) * w / 5 * s, y - 30 * s, 12 * s)
            fill(ctx, WHITE)
    ctx.move_to(cx, cy - 100 * s)
    ctx.line_to(cx, cy - 140 * s)
    stroke(ctx, rgb("#7cc8ff"), 8 * s)
    ellipse(ctx, cx, cy - 152 * s, 8 * s, 14 * s)
    fill(ctx, rgb("#ffc542"))
    circle(ctx, cx, cy - 100 * s, 14 * s)
    fill(ctx, rgb("#e0314f"))


def castle(ctx, cx, cy, s):
    col = rgb("#efe6ff")
    for dx, hh, w in ((-110, 200, 60), (110, 200, 60), (0, 260, 90)):
        x = cx + dx * s
        ctx.rectangle(x - w / 2 * s, cy + 100 * s - hh * s, w * s, hh * s)
        fill_stroke(ctx, col, LINE, 3)
        poly(ctx, [(x - (w / 2 + 10) * s, cy + 100 * s - hh * s), (x, cy + 100 * s - (hh + 80) * s),
                   (x + (w / 2 + 10) * s, cy + 100 * s - hh * s)])
        fill_stroke(ctx, rgb("#ff7eb6"), LINE, 3)
    ctx.rectangle(cx - 150 * s, cy - 10 * s, 300 * s, 110 * s)
    fill_stroke(ctx, col, LINE, 3)
    ctx.move_to(cx - 26 * s, cy + 100 * s)
    ctx.line_to(cx - 26 * s, cy + 50 * s)
    ctx.arc(cx, cy + 50 * s, 26 * s, math.pi, 0)
    ctx.line_to(cx + 26 * s, cy + 100 * s)
    ctx.close_path()
    fill_stroke(ctx, rgb("#8a5cf0"), LINE, 3)


ART = {"petparlor": puppy, "cakeshop": cake, "castle": castle}


def poster(size, close, title, tagline, colour, light, art, seed):
    w, h = size
    cv = Canvas(w, h)
    ctx = cv.ctx
    col = rgb(colour)
    rounded_rect(ctx, 6, 6, w - 12, h - 12, 40)
    fill_stroke(ctx, linear(0, 0, 0, h, [(0, rgb(light)), (1, col)]), LINE, 5)
    rnd = seeded(seed)
    ctx.save()
    rounded_rect(ctx, 6, 6, w - 12, h - 12, 40)
    ctx.clip()
    bokeh(cv, rnd, 16, (0, 0, w, h), 14, 50, [(1, 1, 1, 0.35)])
    for _ in range(16):
        star(ctx, rnd.uniform(0, w), rnd.uniform(0, h), rnd.uniform(6, 14), 4)
        fill(ctx, (1, 1, 1, 0.6))
    ctx.restore()
    portrait = h > w
    # keep the close button's corner (given from the bottom-left) clear
    cx_close, cy_close = close[0], h - close[1]
    del cx_close, cy_close
    if portrait:
        text(cv, title, w / 2, 200, 78, WHITE, darken(col, 0.5), 10, shadow_colour=alpha(LINE, 0.4))
        text(cv, tagline, w / 2, 282, 26, darken(col, 0.55))
        art(ctx, w / 2, 560, 1.3)
        pill(cv, w / 2 - 170, h - 190, 340, 96, HOT, "PLAY NOW", 42)
    else:
        text(cv, title, w * 0.66, 230, 74, WHITE, darken(col, 0.5), 10,
             shadow_colour=alpha(LINE, 0.4))
        text(cv, tagline, w * 0.66, 310, 24, darken(col, 0.55))
        art(ctx, w * 0.27, 380, 1.15)
        pill(cv, w * 0.66 - 150, 430, 300, 90, HOT, "PLAY NOW", 38)
    text(cv, "FREE", 90, 60 if portrait else 60, 30, WHITE, darken(GOLD, 0.5), 6)
    return cv


def demo_feed(out):
    feed = {"status": "ok", "count": 5}
    for turn in range(1, 6):
        key, _title, *_ = GAMES[(turn - 1) % len(GAMES)]
        feed["banner%d" % turn] = [{
            "bannerlandscape": DEMO_BASE + key + "-landscape.png",
            "bannerportrait": DEMO_BASE + key + "-portrait.png",
            "ituneslink": "https://play.google.com/store/apps/details?id=com.quillorn." + key,
        }]
    data = (json.dumps(feed, indent=2, sort_keys=True) + "\n").encode()
    out.bytes("demo-feed/feed.json", "feed", data, screens={"poster"})
    readme = """# Demo banner feed

Sample data for the cross-promotion poster, for tests and local runs. The game never loads
these files from its assets; a test server on 127.0.0.1 serves them in place of the maker's
web service:

- `feed.json` is the body of the banner feed (members "banner1" .. "banner5", each an array
  with one object holding "bannerlandscape", "bannerportrait" and "ituneslink"; the extra
  members "status" and "count" are there to show that unknown members are ignored).
- `<game>-portrait.png` (700 x 960) and `<game>-landscape.png` (960 x 700) are the poster
  images the feed points at; their close-button corner is kept clear like the built-in posters.

The image addresses start with %s: serve the `assets/` folder at
the root of 127.0.0.1:8765 (for example `python3 -m http.server 8765 --bind 127.0.0.1` run in
`assets/`), or rewrite the prefix when the test server uses another port. Store links are
never fetched; they are only handed to the host.

Generated by tools/generate-assets; do not edit by hand.
""" % DEMO_BASE
    out.meta("demo-feed/README.md", readme.encode())
    for key, title, tagline, colour, light in GAMES:
        out.png("demo-feed/%s-portrait.png" % key,
                poster(L.POSTER_PORTRAIT, L.POSTER_CLOSE_PORTRAIT, title, tagline, colour, light,
                       ART[key], key + "p"), screens={"poster"})
        out.png("demo-feed/%s-landscape.png" % key,
                poster(L.POSTER_LANDSCAPE, L.POSTER_CLOSE_LANDSCAPE, title, tagline, colour, light,
                       ART[key], key + "l"), screens={"poster"})


def more_games(size, close):
    def art(ctx, cx, cy, s):
        for k, (dx, c) in enumerate(((-90, "#7cc8ff"), (0, "#ff9ccf"), (90, "#b993ff"))):
            rounded_rect(ctx, cx + dx * s - 40 * s, cy - 40 * s + (k % 2) * 20 * s, 80 * s, 80 * s,
                         18 * s)
            fill_stroke(ctx, rgb(c), LINE, 3)
            heart(ctx, cx + dx * s, cy + (k % 2) * 20 * s, 20 * s)
            fill(ctx, WHITE)
    return poster(size, close, "More Games", "New makeover games every month!", "#ff7eb6",
                  "#ffe3f1", art, "more%d" % size[0])


def build(out):
    out.png("web_posterPortrait.png", more_games(L.POSTER_PORTRAIT, L.POSTER_CLOSE_PORTRAIT))
    out.png("web_poster1.png", more_games(L.POSTER_LANDSCAPE, L.POSTER_CLOSE_LANDSCAPE))
    demo_feed(out)
