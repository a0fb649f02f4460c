"""The title screen: backdrop, the title with its three bouncing parts, the character and the
loading overlay's backdrop (shared with the loading screen between activities).

The title parts are children of "title.png" with anchor (0.5, 0) at the positions of
layout.TITLE_PARTS; the character is the dress-up figure drawn larger, standing with its feet
below the screen's bottom edge. Depends on dressup.py, layout.py, paint.py, style.py.
"""

import math

import dressup
import layout as L
from paint import (Canvas, alpha, bokeh, circle, darken, ellipse, fill, fill_stroke, heart,
                   lighten, linear, poly, radial, rgb, rounded_rect, seeded, shadow, smooth, star,
                   stroke, text)
from style import GOLD, HOT, LILAC, LINE, PINK, VIOLET, WHITE, ribbon

TITLE_WORD = "Lunavale"
TITLE_RIBBON = "BEAUTY SALON"
MODEL_SCALE = 1.08


def title_logo():
    w, h = L.TITLE
    cv = Canvas(w, h)
    ctx = cv.ctx
    # plaque: pixel rows 40..160 (local y 30..150)
    y0, y1 = h - 150, h - 30
    shadow(cv, lambda c: rounded_rect(c, 24, y0, w - 48, y1 - y0, 56), dy=6, radius=6)
    rounded_rect(ctx, 24, y0, w - 48, y1 - y0, 56)
    fill_stroke(ctx, WHITE, LINE, 4)
    rounded_rect(ctx, 34, y0 + 10, w - 68, y1 - y0 - 20, 46)
    fill(ctx, linear(0, y0, 0, y1, [(0, rgb("#ffb3d6")), (0.5, PINK), (1, HOT)]))
    rounded_rect(ctx, 50, y0 + 16, w - 100, 30, 15)
    fill(ctx, (1, 1, 1, 0.35))
    text(cv, TITLE_WORD, w / 2, y0 + 56, 78, linear(0, y0 + 20, 0, y0 + 92, [(0, WHITE),
                                                                            (1, rgb("#ffe3f1"))]),
         darken(HOT, 0.5), 9, italic=True, shadow_colour=alpha(LINE, 0.5))
    # high enough that the ribbon's shadow fades out above the bottom edge
    ribbon(cv, w / 2, h - 28, 300, 38, VIOLET, TITLE_RIBBON, 22)
    rnd = seeded("title")
    for _ in range(8):
        star(ctx, rnd.uniform(60, w - 60), rnd.uniform(y0 + 8, y0 + 30), 5, 2)
        fill(ctx, (1, 1, 1, 0.8))
    return cv


def crown():
    cv = Canvas(120, 72)
    ctx = cv.ctx
    # drawn at 0.9 about the middle of its base, so the outer jewels stay inside the image
    ctx.translate(60, 66)
    ctx.scale(0.9, 0.9)
    ctx.translate(-60, -66)
    pts = [(10, 64), (6, 22), (34, 44), (60, 6), (86, 44), (114, 22), (110, 64)]
    poly(ctx, pts)
    fill_stroke(ctx, linear(0, 6, 0, 66, [(0, rgb("#fff3a8")), (1, rgb("#f2a20c"))]),
                darken(GOLD, 0.55), 3)
    for x, y in ((6, 22), (60, 6), (114, 22)):
        circle(ctx, x, y, 6)
        fill_stroke(ctx, rgb("#ff5fa2"), darken(GOLD, 0.55), 2)
    for x, c in ((35, "#7cc8ff"), (60, "#ff5fa2"), (85, "#5fd6b8")):
        circle(ctx, x, 54, 6)
        fill_stroke(ctx, rgb(c), darken(GOLD, 0.55), 1.5)
    return cv


def lipstick_sticker():
    cv = Canvas(104, 116)
    ctx = cv.ctx
    heart(ctx, 52, 62, 44)
    fill_stroke(ctx, radial(40, 50, 60, [(0, rgb("#ffd1e6")), (1, HOT)]), LINE, 3)
    ctx.save()
    ctx.translate(56, 66)
    ctx.rotate(0.5)
    rounded_rect(ctx, -12, -6, 24, 34, 4)
    fill_stroke(ctx, rgb("#ffd24a"), LINE, 2)
    poly(ctx, [(-9, -6), (-9, -24), (8, -36), (9, -6)])
    fill_stroke(ctx, rgb("#e0314f"), LINE, 2)
    ctx.restore()
    star(ctx, 22, 24, 10, 4)
    fill(ctx, WHITE)
    return cv


def flower_sticker():
    cv = Canvas(112, 112)
    ctx = cv.ctx
    c = 56
    shadow(cv, lambda cc: circle(cc, c, c, 46), dy=3, radius=3)
    for k in range(6):
        a = k * math.pi / 3
        ellipse(ctx, c + 28 * math.cos(a), c + 28 * math.sin(a), 24, 18, a)
        fill_stroke(ctx, radial(c, c, 56, [(0, WHITE), (1, LILAC)]), LINE, 2.5)
    circle(ctx, c, c, 20)
    fill_stroke(ctx, radial(c - 5, c - 5, 22, [(0, rgb("#fff3a8")), (1, GOLD)]), LINE, 2.5)
    return cv


def character():
    w, h = 500, 880
    cv = Canvas(w, h)
    cv.local()
    ctx = cv.ctx
    ctx.translate(w / 2, 0)
    ctx.scale(MODEL_SCALE, MODEL_SCALE)
    ctx.translate(-dressup.X, 0)
    dressup.figure(ctx, dress=1, hair_n=8, earring=2, necklace=2)
    return cv


def background():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#b48cff")), (0.55, rgb("#ff9ccf")),
                                  (1, rgb("#ffd6ea"))]))
    # rays from behind the character
    cx, cy = 300, 560
    for k in range(18):
        a0 = k * 2 * math.pi / 18
        poly(ctx, [(cx, cy), (cx + 1400 * math.cos(a0), cy + 1400 * math.sin(a0)),
                   (cx + 1400 * math.cos(a0 + 0.17), cy + 1400 * math.sin(a0 + 0.17))])
        fill(ctx, (1, 1, 1, 0.08))
    circle(ctx, cx, cy, 330)
    fill(ctx, radial(cx, cy, 330, [(0, (1, 1, 1, 0.55)), (1, (1, 1, 1, 0))]))
    rnd = seeded("bg")
    bokeh(cv, rnd, 26, (0, 0, w, h), 10, 40, [(1, 1, 1, 0.35), (1, 0.85, 0.95, 0.35)])
    for _ in range(22):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        star(ctx, x, y, rnd.uniform(4, 10), rnd.uniform(1.5, 3.5))
        fill(ctx, (1, 1, 1, 0.7))
    for _ in range(10):
        x, y = rnd.uniform(0, w), rnd.uniform(260, h - 100)
        heart(ctx, x, y, rnd.uniform(8, 16))
        fill(ctx, (1, 1, 1, 0.35))
    # a stage edge at the bottom
    ctx.rectangle(0, h - 170, w, 170)
    fill(ctx, linear(0, h - 170, 0, h, [(0, rgb("#ff7eb6")), (1, rgb("#c2447e"))]))
    ctx.rectangle(0, h - 176, w, 10)
    fill(ctx, rgb("#ffe3f1"))
    for k in range(13):
        circle(ctx, 30 + k * 60, h - 140, 8)
        fill(ctx, radial(30 + k * 60, h - 140, 8, [(0, (1, 1, 0.9, 1)), (1, (1, 0.9, 0.6, 0.4))]))
    return cv


def loading_backdrop():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#ffb3d6")), (1, rgb("#b993ff"))]))
    rnd = seeded("loading_bg")
    for _ in range(30):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        heart(ctx, x, y, rnd.uniform(10, 26))
        fill(ctx, (1, 1, 1, rnd.uniform(0.12, 0.3)))
    bokeh(cv, rnd, 20, (0, 0, w, h), 12, 40, [(1, 1, 1, 0.3)])
    # a round mirror with the loading word
    cx, cy = w / 2, 440
    shadow(cv, lambda c: circle(c, cx, cy, 220), dy=8, radius=8)
    circle(ctx, cx, cy, 220)
    fill_stroke(ctx, linear(0, cy - 220, 0, cy + 220, [(0, rgb("#fff3c4")), (1, rgb("#e0a93a"))]),
                LINE, 4)
    circle(ctx, cx, cy, 190)
    fill(ctx, radial(cx - 50, cy - 60, 260, [(0, WHITE), (1, rgb("#d9eeff"))]))
    for k in range(3):
        poly(ctx, [(cx - 120 + k * 50, cy - 150), (cx - 80 + k * 50, cy - 150),
                   (cx - 160 + k * 50, cy + 60), (cx - 200 + k * 50, cy + 60)])
        fill(ctx, (1, 1, 1, 0.4))
    # comb, lipstick and a bow inside the mirror
    ctx.save()
    ctx.translate(cx, cy - 20)
    heart(ctx, 0, 0, 80)
    fill_stroke(ctx, radial(-20, -20, 110, [(0, rgb("#ffd1e6")), (1, PINK)]), LINE, 4)
    star(ctx, -34, -30, 16, 7)
    fill(ctx, WHITE)
    ctx.restore()
    text(cv, "LOADING", cx, 720, 54, WHITE, darken(HOT, 0.4), 8, shadow_colour=alpha(LINE, 0.4))
    return cv


def build(out):
    out.png("bg.png", background())
    out.png("title.png", title_logo())
    out.png("title1.png", crown())
    out.png("title2.png", lipstick_sticker())
    out.png("title3.png", flower_sticker())
    out.png("model.png", character())
    out.png("loading_bg.png", loading_backdrop())
