"""The game's palette and a few shared shapes (glossy buttons, cards, ribbons).

Everything is drawn in pixel coordinates (y down) on a paint.Canvas. Depends on paint.py.
"""

import math

from paint import (Canvas, alpha, circle, darken, ellipse, fill, fill_stroke, gloss, lighten,
                   linear, radial, rgb, rounded_rect, shadow, source, stroke, text)

LINE = rgb("#6b3551")
PINK = rgb("#ff6fae")
HOT = rgb("#ff3d8b")
ROSE = rgb("#ffb3d1")
LILAC = rgb("#b993ff")
VIOLET = rgb("#8a5cf0")
MINT = rgb("#5fd6b8")
SKY = rgb("#6cc2ff")
GOLD = rgb("#ffc542")
ORANGE = rgb("#ff9f43")
CREAM = rgb("#fff6ec")
WHITE = (1, 1, 1, 1)
SKIN = rgb("#ffdcc8")
SKIN_SHADE = rgb("#f4b9a2")
SKIN_LINE = rgb("#c47f6c")


def glossy_disc(cv, cx, cy, r, base, ring=WHITE, ring_w=None, line=LINE):
    ctx = cv.ctx
    ring_w = ring_w if ring_w is not None else r * 0.12
    shadow(cv, lambda c: circle(c, cx, cy, r), dy=r * 0.08, radius=r * 0.08)
    circle(ctx, cx, cy, r)
    fill_stroke(ctx, ring, line, r * 0.05)
    circle(ctx, cx, cy, r - ring_w)
    fill(ctx, linear(0, cy - r, 0, cy + r, [(0, lighten(base, 0.35)), (0.55, base),
                                              (1, darken(base, 0.25))]))
    ellipse(ctx, cx, cy - r * 0.42, r * 0.62, r * 0.34)
    fill(ctx, linear(0, cy - r * 0.8, 0, cy - r * 0.1, [(0, (1, 1, 1, 0.6)), (1, (1, 1, 1, 0))]))


def pill(cv, x, y, w, h, base, label=None, size=None, line=LINE):
    ctx = cv.ctx
    r = h / 2
    shadow(cv, lambda c: rounded_rect(c, x, y, w, h, r), dy=h * 0.06, radius=h * 0.05)
    rounded_rect(ctx, x, y, w, h, r)
    fill_stroke(ctx, WHITE, line, 2.5)
    rounded_rect(ctx, x + 4, y + 4, w - 8, h - 8, r - 4)
    fill(ctx, linear(0, y, 0, y + h, [(0, lighten(base, 0.35)), (0.6, base),
                                      (1, darken(base, 0.2))]))
    gloss(ctx, x + 4, y + 4, w - 8, h - 8, 0.5)
    if label:
        text(cv, label, x + w / 2, y + h / 2 + 1, size or h * 0.45, WHITE, darken(base, 0.45),
             h * 0.09)


def card(cv, x, y, w, h, top, bottom, r=18, border=WHITE, line=LINE, shade=True, shade_dy=4,
         shade_blur=4):
    """A bordered card; its drop shadow reaches about shade_dy + 1.5 * shade_blur past the
    border below it (1.5 * shade_blur to the sides), which the image must leave free."""
    ctx = cv.ctx
    if shade:
        shadow(cv, lambda c: rounded_rect(c, x, y, w, h, r), dy=shade_dy, radius=shade_blur)
    rounded_rect(ctx, x, y, w, h, r)
    fill_stroke(ctx, border, line, 2.5)
    rounded_rect(ctx, x + 5, y + 5, w - 10, h - 10, r - 4)
    fill(ctx, linear(0, y, 0, y + h, [(0, top), (1, bottom)]))


def ribbon(cv, cx, cy, w, h, base, label, size, line=LINE):
    """A banner ribbon with folded tails, label centred."""
    ctx = cv.ctx
    tail = h * 0.7
    for side in (-1, 1):
        x_in = cx + side * (w / 2 - tail * 0.4)
        x_out = cx + side * (w / 2 + tail * 0.6)
        ctx.move_to(x_in, cy - h * 0.3)
        ctx.line_to(x_out, cy - h * 0.3)
        ctx.line_to(x_out - side * tail * 0.35, cy + h * 0.1)
        ctx.line_to(x_out, cy + h * 0.5)
        ctx.line_to(x_in, cy + h * 0.5)
        ctx.close_path()
        fill_stroke(ctx, darken(base, 0.2), line, 2.5)
    shadow(cv, lambda c: rounded_rect(c, cx - w / 2, cy - h / 2, w, h, h * 0.25), dy=3, radius=3)
    rounded_rect(ctx, cx - w / 2, cy - h / 2, w, h, h * 0.25)
    fill(ctx, linear(0, cy - h / 2, 0, cy + h / 2, [(0, lighten(base, 0.3)), (1, base)]),
         preserve=True)
    stroke(ctx, line, 2.5)
    text(cv, label, cx, cy, size, WHITE, darken(base, 0.45), size * 0.14)


def star_badge(ctx, cx, cy, r, colour=GOLD):
    from paint import star
    star(ctx, cx, cy, r, r * 0.48)
    fill_stroke(ctx, radial(cx, cy - r * 0.3, r * 1.2, [(0, lighten(colour, 0.5)), (1, colour)]),
                darken(colour, 0.45), max(1.5, r * 0.1))


def scalloped(ctx, cx, cy, r, bumps=12, depth=0.08):
    pts = []
    n = bumps * 8
    for i in range(n):
        a = 2 * math.pi * i / n
        rr = r * (1 - depth + depth * abs(math.cos(a * bumps / 2)))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    from paint import poly
    poly(ctx, pts)


def new(w, h):
    return Canvas(w, h)


__all__ = ["glossy_disc", "pill", "card", "ribbon", "star_badge", "scalloped", "new", "alpha",
           "source"]
