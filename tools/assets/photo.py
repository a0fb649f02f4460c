"""The photo screen's picture frame.

"frame.png" is as large as the screen: the photo sprite, a child at (384, 512) in the frame's
own coordinates with the frame image's size, then covers it exactly, and the snapshot shows
through the transparent window layout.FRAME_WINDOW. The bottom border is deep enough for the
four buttons at y 60. Depends on layout.py, paint.py, style.py.
"""

import math

import layout as L
from paint import (Canvas, alpha, circle, darken, fill, fill_stroke, heart, lighten, linear,
                   rgb, rounded_rect, star, stroke)
from style import GOLD, HOT, LINE, PINK, WHITE, ribbon


def frame():
    w, h = L.FRAME
    cv = Canvas(w, h)
    ctx = cv.ctx
    x0, y0, x1, y1 = L.FRAME_WINDOW
    # window in pixel rows (y down)
    wx, wy, ww, wh = x0, h - y1, x1 - x0, y1 - y0
    rounded_rect(ctx, 10, 8, w - 20, h - 16, 48)
    rounded_rect(ctx, wx, wy, ww, wh, 36)
    ctx.set_fill_rule(1)  # even-odd: the window stays empty
    fill(ctx, linear(0, 0, w, h, [(0, rgb("#ffd1e6")), (0.5, PINK), (1, rgb("#c993ff"))]),
         preserve=True)
    stroke(ctx, LINE, 4)
    ctx.set_fill_rule(0)
    rounded_rect(ctx, wx - 12, wy - 12, ww + 24, wh + 24, 44)
    stroke(ctx, WHITE, 8)
    rounded_rect(ctx, wx - 2, wy - 2, ww + 4, wh + 4, 37)
    stroke(ctx, LINE, 3)
    # dotted trim on the border
    for k in range(0, 40):
        t = k / 40.0
        for x, y in ((30 + t * (w - 60), 22), (30 + t * (w - 60), h - 22)):
            circle(ctx, x, y, 3)
            fill(ctx, (1, 1, 1, 0.7))
    for k in range(0, 50):
        t = k / 50.0
        for x in (24, w - 24):
            circle(ctx, x, 30 + t * (h - 60), 3)
            fill(ctx, (1, 1, 1, 0.7))
    # hearts in the bottom corners, clear of the buttons (x 156 .. 612)
    for x in (80, w - 80):
        heart(ctx, x, h - 62, 32)
        fill_stroke(ctx, linear(0, h - 100, 0, h - 30, [(0, rgb("#ff9ccf")), (1, HOT)]), LINE, 3)
        star(ctx, x - 10, h - 72, 7, 3)
        fill(ctx, WHITE)
    # corner stars at the top
    for x in (46, w - 46):
        star(ctx, x, 46, 22, 10)
        fill_stroke(ctx, lighten(GOLD, 0.2), darken(GOLD, 0.5), 2.5)
    ribbon(cv, w / 2, 30, 300, 50, HOT, "MY NEW LOOK", 26)
    return cv


def build(out):
    out.png("frame.png", frame())
