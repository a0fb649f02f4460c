"""The activity select: the underwater backdrop, three fish and the three activity bubbles.

The bubbles are anchored at their bottom centre (anchor (0.5, 0)) and their sparkle is placed
at (176, 176) in their own coordinates, so the image is 352 wide with the bubble's middle near
there; the top one stays clear of the control bar at y 865. The upper fish faces left (it swims
left first), the middle one right; the bottom fish sits with 27 % of its height below the
screen edge. Depends on face.py, layout.py, paint.py, style.py, ui.py.
"""

import math

import face
import layout as L
from paint import (Canvas, alpha, circle, darken, ellipse, fill, fill_stroke, heart, lighten,
                   linear, poly, radial, rgb, rounded_rect, seeded, smooth, star, strip, stroke)
from style import GOLD, HOT, LINE, MINT, PINK, SKIN, SKY, VIOLET, WHITE
from ui import level_button


def fish(w, h, body, fin, facing):
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.save()
    if facing < 0:
        ctx.translate(w, 0)
        ctx.scale(-1, 1)
    cx, cy = w * 0.45, h / 2
    rx, ry = w * 0.34, h * 0.36
    # tail on the left, facing right
    poly(ctx, [(cx - rx * 0.8, cy), (6, cy - ry * 0.95), (w * 0.16, cy), (6, cy + ry * 0.95)])
    fill_stroke(ctx, fin, LINE, 2.5)
    ellipse(ctx, cx, cy, rx, ry)
    fill_stroke(ctx, linear(0, cy - ry, 0, cy + ry, [(0, lighten(body, 0.35)), (1, body)]), LINE,
                2.5)
    # stripes
    ctx.save()
    ellipse(ctx, cx, cy, rx, ry)
    ctx.clip()
    for k in range(2):
        x = cx - rx * 0.2 + k * rx * 0.45
        ctx.rectangle(x, cy - ry, rx * 0.16, 2 * ry)
        fill(ctx, alpha(WHITE, 0.65))
    ctx.restore()
    poly(ctx, [(cx - rx * 0.2, cy - ry * 0.9), (cx + rx * 0.1, cy - ry * 1.3),
               (cx + rx * 0.4, cy - ry * 0.85)])
    fill_stroke(ctx, fin, LINE, 2)
    circle(ctx, cx + rx * 0.55, cy - ry * 0.15, ry * 0.26)
    fill_stroke(ctx, WHITE, LINE, 2)
    circle(ctx, cx + rx * 0.6, cy - ry * 0.15, ry * 0.13)
    fill(ctx, LINE)
    ctx.new_sub_path()
    ctx.arc(cx + rx * 0.78, cy + ry * 0.25, ry * 0.16, 0.2, 2.2)
    stroke(ctx, LINE, 2)
    ctx.restore()
    return cv


def crab():
    w, h = 128, 104
    cv = Canvas(w, h)
    ctx = cv.ctx
    body = rgb("#ff7a6b")
    for s in (-1, 1):
        for k in range(3):
            ctx.move_to(64 + s * 26, 64 + k * 8)
            ctx.line_to(64 + s * (46 + k * 4), 80 + k * 7)
        stroke(ctx, darken(body, 0.3), 5)
        ctx.move_to(64 + s * 30, 52)
        ctx.curve_to(64 + s * 48, 40, 64 + s * 50, 30, 64 + s * 46, 22)
        stroke(ctx, darken(body, 0.3), 6)
        circle(ctx, 64 + s * 48, 18, 13)
        fill_stroke(ctx, body, LINE, 2.5)
        poly(ctx, [(64 + s * 48, 18), (64 + s * 56, 4), (64 + s * 40, 8)])
        fill(ctx, (0.72, 0.85, 0.95, 1))
    ellipse(ctx, 64, 62, 36, 24)
    fill_stroke(ctx, linear(0, 38, 0, 86, [(0, lighten(body, 0.3)), (1, body)]), LINE, 2.5)
    for s in (-1, 1):
        ctx.move_to(64 + s * 10, 42)
        ctx.line_to(64 + s * 12, 30)
        stroke(ctx, LINE, 2.5)
        circle(ctx, 64 + s * 12, 28, 6)
        fill_stroke(ctx, WHITE, LINE, 2)
        circle(ctx, 64 + s * 12, 28, 3)
        fill(ctx, LINE)
    ctx.new_sub_path()
    ctx.arc(64, 64, 10, 0.3, 2.8)
    stroke(ctx, LINE, 2)
    return cv


def icon_spa(cv, cx, cy):
    """The spa face with cucumber slices and a towel, as a portrait in the bubble: scaled so the
    towel's crown stays inside the disc, the shoulders ending at its rim behind the ribbon."""
    ctx = cv.ctx
    s = 0.44
    towel_top = 802.5            # the towel's crown plus half its outline, face units
    ctx.save()
    ctx.translate(cx, cy - 104 + s * (towel_top - 470))
    ctx.scale(s, -s)
    ctx.translate(-face.C, -470)
    face.neck_and_shoulders(ctx, bottom=150)
    face.ears(ctx)
    face.head(ctx)
    face.lips(ctx, "#ff7fa6", 0.5)
    face.closed_eyes(ctx)
    for ex, ey, _s in face.EYES:
        circle(ctx, ex, ey, 40)
        fill_stroke(ctx, radial(ex, ey, 40, [(0, rgb("#f2ffd8")), (1, rgb("#9ad85a"))]),
                    rgb("#3f9a45"), 5)
    # towel
    smooth(ctx, [(face.C - 200, 560), (face.C - 190, 700), (face.C, 800), (face.C + 190, 700),
                 (face.C + 200, 560), (face.C + 120, 640), (face.C, 668), (face.C - 120, 640)])
    fill_stroke(ctx, WHITE, rgb("#b8a6cc"), 5)
    ctx.restore()


def icon_makeup(cv, cx, cy):
    ctx = cv.ctx
    # compact
    circle(ctx, cx - 30, cy + 22, 58)
    fill_stroke(ctx, linear(0, cy - 40, 0, cy + 80, [(0, rgb("#ffe6f1")), (1, rgb("#d98cb3"))]),
                LINE, 3)
    circle(ctx, cx - 30, cy + 22, 44)
    fill(ctx, radial(cx - 40, cy + 12, 50, [(0, rgb("#ffc2d6")), (1, rgb("#ff6f91"))]))
    # lipstick
    ctx.save()
    ctx.translate(cx + 50, cy + 10)
    ctx.rotate(0.35)
    rounded_rect(ctx, -18, 0, 36, 70, 8)
    fill_stroke(ctx, linear(-18, 0, 18, 0, [(0, rgb("#ffd6ea")), (1, rgb("#c2447e"))]), LINE, 3)
    rounded_rect(ctx, -14, -20, 28, 22, 4)
    fill_stroke(ctx, rgb("#ffd24a"), LINE, 2.5)
    poly(ctx, [(-11, -20), (-11, -46), (10, -62), (11, -20)])
    fill_stroke(ctx, rgb("#e0314f"), LINE, 2.5)
    ctx.restore()
    # brush
    ctx.save()
    ctx.translate(cx - 10, cy - 30)
    ctx.rotate(-0.7)
    rounded_rect(ctx, -6, 0, 12, 80, 5)
    fill_stroke(ctx, rgb("#8a5cf0"), LINE, 2.5)
    smooth(ctx, [(0, -36), (14, -22), (12, 4), (-12, 4), (-14, -22)])
    fill_stroke(ctx, rgb("#ffd0e2"), LINE, 2.5)
    ctx.restore()


def icon_dress(cv, cx, cy):
    ctx = cv.ctx
    ctx.move_to(cx, cy - 80)
    ctx.curve_to(cx - 14, cy - 80, cx - 16, cy - 96, cx, cy - 100)
    ctx.curve_to(cx + 14, cy - 100, cx + 14, cy - 86, cx + 4, cy - 82)
    stroke(ctx, LINE, 4)
    poly(ctx, [(cx, cy - 80), (cx - 70, cy - 54), (cx + 70, cy - 54)], closed=False)
    stroke(ctx, LINE, 4)
    col = rgb("#ff7eb6")
    smooth(ctx, [(cx - 30, cy - 62), (cx + 30, cy - 62), (cx + 26, cy - 10), (cx + 80, cy + 90),
                 (cx, cy + 100), (cx - 80, cy + 90), (cx - 26, cy - 10)], tension=0.5)
    fill_stroke(ctx, linear(0, cy - 60, 0, cy + 100, [(0, lighten(col, 0.3)), (1, col)]), LINE, 3)
    rounded_rect(ctx, cx - 28, cy - 18, 56, 12, 5)
    fill_stroke(ctx, rgb("#ffd6ea"), LINE, 2)
    for k in range(6):
        star(ctx, cx - 40 + k * 16, cy + 40 + (k % 2) * 20, 5, 2)
        fill(ctx, WHITE)


def background():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#7fe3ff")), (0.5, rgb("#2fa8e0")),
                                  (1, rgb("#1a6fb8"))]))
    # light rays from the surface
    for k in range(6):
        x = 60 + k * 130
        poly(ctx, [(x, 0), (x + 60, 0), (x + 180, h * 0.8), (x + 40, h * 0.8)])
        fill(ctx, linear(0, 0, 0, h * 0.8, [(0, (1, 1, 1, 0.22)), (1, (1, 1, 1, 0))]))
    rnd = seeded("selection_bg")
    # sand
    smooth(ctx, [(-20, h - 120), (150, h - 150), (380, h - 110), (600, h - 160), (790, h - 120),
                 (790, h + 20), (-20, h + 20)], tension=0.6)
    fill(ctx, linear(0, h - 160, 0, h, [(0, rgb("#ffe7b3")), (1, rgb("#f2c57a"))]))
    for _ in range(60):
        circle(ctx, rnd.uniform(0, w), rnd.uniform(h - 110, h), rnd.uniform(1.5, 3))
        fill(ctx, (0.85, 0.65, 0.35, 0.5))
    # seaweed
    for x0, colour, tall in ((40, "#3fbf7f", 320), (110, "#2fa36a", 220), (690, "#3fbf7f", 360),
                             (730, "#56d48f", 240)):
        pts = [(x0 + 14 * math.sin(k * 1.3), h - 120 - k * tall / 6) for k in range(7)]
        smooth(ctx, strip(pts, [26, 24, 22, 18, 14, 10, 4]), tension=0.9)
        fill_stroke(ctx, rgb(colour), darken(rgb(colour), 0.4), 2.5)
    # coral
    for x0, c in ((210, "#ff7eb6"), (560, "#ff9f43")):
        for k in range(5):
            a = -math.pi / 2 + (k - 2) * 0.35
            ctx.move_to(x0, h - 115)
            ctx.line_to(x0 + 70 * math.cos(a), h - 115 + 90 * math.sin(a))
        stroke(ctx, rgb(c), 12)
    # bubbles
    for _ in range(40):
        x, y, r = rnd.uniform(0, w), rnd.uniform(0, h - 150), rnd.uniform(4, 16)
        circle(ctx, x, y, r)
        fill_stroke(ctx, (1, 1, 1, 0.15), (1, 1, 1, 0.55), 1.5)
        circle(ctx, x - r * 0.35, y - r * 0.35, r * 0.25)
        fill(ctx, (1, 1, 1, 0.7))
    return cv


def build(out):
    out.png("selection_bg.png", background())
    out.png("selection_bg_fish1.png", fish(170, 104, rgb("#ffc542"), rgb("#ff9f43"), +1))
    out.png("selection_bg_fish2.png", fish(210, 126, rgb("#ff7eb6"), rgb("#b993ff"), -1))
    out.png("selection_bg_fish3.png", crab())
    out.png("BT_Level1.png", level_button(1, "SPA", MINT, icon_spa))
    out.png("BT_Level2.png", level_button(2, "MAKEUP", PINK, icon_makeup))
    out.png("BT_Level3.png", level_button(3, "DRESS UP", VIOLET, icon_dress))
