"""The eight hairstyles, drawn in face coordinates (see face.py).

The same function draws the makeup hair ("hair_%d.png", face size), the dress-up rendition
("dressUp_hair%d.png", the face at 0.35) and the thumbnails. Every style keeps the eyes, the
brows and the ear lobes clear (side hair runs at least 200 units from the face's centre line
below the temples), so earrings stay visible. Depends on face.py, paint.py.
"""

import math

from face import C
from paint import (alpha, circle, darken, ellipse, fill, fill_stroke, lighten, linear, rgb,
                   smooth, strip, stroke)

STYLES = [
    ("long", "#6b3e26"),
    ("ponytail", "#f0c35a"),
    ("bob", "#2d2336"),
    ("curls", "#b4462b"),
    ("buns", "#ff8fc1"),
    ("braid", "#9f86e6"),
    ("puffs", "#4a2c1c"),
    ("waves", "#e9e3f5"),
]


def _paint(ctx, col, top=770, bottom=-120, preserve=False):
    fill(ctx, linear(0, top, 0, bottom, [(0, lighten(col, 0.25)), (0.5, col),
                                         (1, darken(col, 0.18))]), preserve=True)
    stroke(ctx, darken(col, 0.5), 3, preserve=preserve)


def _strands(ctx, col, lines, width=2.5):
    for pts in lines:
        smooth(ctx, pts, closed=False)
        stroke(ctx, alpha(lighten(col, 0.45), 0.55), width)


FRINGES = {
    "side": [(170, 530), (168, 600), (140, 640), (80, 652), (20, 640), (-50, 620), (-115, 600),
             (-160, 586), (-174, 560), (-178, 530)],
    "side_r": [(178, 530), (174, 560), (160, 586), (115, 600), (50, 620), (-20, 640), (-80, 652),
               (-140, 640), (-168, 600), (-170, 530)],
    "blunt": [(172, 530), (170, 596), (100, 600), (0, 598), (-100, 600), (-170, 596),
              (-172, 530)],
    "curtain": [(170, 530), (166, 590), (120, 622), (50, 650), (0, 668), (-50, 650), (-120, 622),
                (-166, 590), (-170, 530)],
    "high": [(168, 540), (160, 612), (110, 652), (0, 664), (-110, 652), (-160, 612),
             (-168, 540)],
}


def _cap(ctx, col, fringe="side", volume=1.0, top=775, part=0):
    """The hair over the skull down to the temples; its lower edge is the fringe line."""
    v = volume
    outer = [(-196, 515), (-204 * v, 620), (-176 * v, 712), (-106 * v, top - 14), (0, top),
             (106 * v, top - 14), (176 * v, 712), (204 * v, 620), (196, 515)]
    pts = [(C + x, y) for (x, y) in outer + FRINGES[fringe]]
    smooth(ctx, pts, tension=0.85)
    _paint(ctx, col)
    # strands fanning from the parting, and the glossy band
    px = C + part
    _strands(ctx, col, [[(px, top - 20), (px - 60, 700), (C - 150, 620)],
                        [(px, top - 20), (px + 60, 700), (C + 150, 620)],
                        [(px, top - 20), (px - 15, 690), (C - 60, 640)]])
    smooth(ctx, strip([(C - 130, 690), (C - 60, 724), (C + 20, 734), (C + 100, 720),
                       (C + 140, 696)], [4, 12, 14, 12, 4]), tension=0.9)
    fill(ctx, alpha(lighten(col, 0.6), 0.55))


def _lock(ctx, col, side, pts, widths, strands=True):
    pts = [(C + side * dx, y) for (dx, y) in pts]
    smooth(ctx, strip(pts, widths), tension=0.9)
    _paint(ctx, col)
    if strands:
        _strands(ctx, col, [[(x + side * 4, y) for (x, y) in pts[1:-1]]], 2)


LONG = [(180, 620), (224, 530), (242, 420), (246, 300), (250, 120), (252, -110)]
LONG_W = [38, 44, 64, 70, 72, 48]


def _bang_lines(ctx, col):
    for k in range(-3, 4):
        x = C + k * 42
        ctx.move_to(x, 660)
        ctx.line_to(x + 4, 606)
        stroke(ctx, alpha(darken(col, 0.4), 0.45), 2)


def _curl_column(ctx, col, side, y0, y1, x=248, r=34):
    n = int((y0 - y1) / (r * 1.05)) + 1
    for k in range(n):
        y = y0 - k * (y0 - y1) / max(1, n - 1)
        wob = (6 if k % 2 else -6)
        circle(ctx, C + side * (x + wob), y, r * (0.9 if k % 2 else 1.0))
        _paint(ctx, col)
        ctx.new_sub_path()
        ctx.arc(C + side * (x + wob), y, r * 0.55, 0.4, 2.6)
        stroke(ctx, alpha(lighten(col, 0.45), 0.6), 2.5)


def _bumpy(ctx, cx, cy, r, bumps=11):
    pts = []
    for i in range(bumps * 6):
        a = 2 * math.pi * i / (bumps * 6)
        rr = r * (0.92 + 0.08 * abs(math.cos(a * bumps / 2)))
        pts.append((cx + rr * math.cos(a), cy + rr * math.sin(a)))
    smooth(ctx, pts)


def _flower(ctx, x, y, r, petal, centre="#ffd84d"):
    for k in range(5):
        a = k * 2 * math.pi / 5 + 0.3
        ellipse(ctx, x + r * 0.55 * math.cos(a), y + r * 0.55 * math.sin(a), r * 0.5, r * 0.38, a)
        fill_stroke(ctx, rgb(petal), darken(rgb(petal), 0.4), 1.5)
    circle(ctx, x, y, r * 0.3)
    fill(ctx, rgb(centre))


def draw(ctx, index):
    """Hairstyle index 1..8."""
    kind, colour = STYLES[index - 1]
    col = rgb(colour)
    if kind == "long":
        for s in (-1, 1):
            _lock(ctx, col, s, LONG, LONG_W)
        _cap(ctx, col, "side", part=50)
    elif kind == "ponytail":
        tail = [(C + 140, 736), (C + 245, 712), (C + 292, 600), (C + 290, 450), (C + 268, 300),
                (C + 240, 190)]
        smooth(ctx, strip(tail, [46, 72, 80, 70, 50, 14]), tension=0.9)
        _paint(ctx, col)
        _strands(ctx, col, [[(x - 6, y) for (x, y) in tail[1:-1]],
                            [(x + 14, y) for (x, y) in tail[2:-1]]])
        _cap(ctx, col, "high", volume=0.95, top=760)
        ellipse(ctx, C + 142, 732, 16, 22, 0.5)
        fill_stroke(ctx, rgb("#ff5fa2"), darken(rgb("#ff5fa2"), 0.5), 2)
    elif kind == "bob":
        for s in (-1, 1):
            pts = [(C + s * 172, 640), (C + s * 200, 560), (C + s * 210, 470), (C + s * 212, 400),
                   (C + s * 222, 340), (C + s * 272, 335), (C + s * 270, 430), (C + s * 244, 600)]
            smooth(ctx, pts, tension=0.7)
            _paint(ctx, col)
        _cap(ctx, col, "blunt", volume=1.05)
        _bang_lines(ctx, col)
        ctx.new_sub_path()
        ctx.arc(C - 60, 725, 50, 3.6, 4.6)
        stroke(ctx, alpha(lighten(col, 0.6), 0.6), 5)
    elif kind == "curls":
        for s in (-1, 1):
            _curl_column(ctx, col, s, 600, -80)
        _cap(ctx, col, "side_r", volume=1.1, top=790, part=-30)
    elif kind == "buns":
        for s in (-1, 1):
            _bumpy(ctx, C + s * 128, 742, 58)
            _paint(ctx, col)
            ctx.new_sub_path()
            ctx.arc(C + s * 128, 742, 30, 0.5, 4.2)
            stroke(ctx, alpha(lighten(col, 0.45), 0.7), 3)
            _lock(ctx, col, s, [(164, 580), (172, 525), (176, 470)], [16, 14, 6], False)
        _cap(ctx, col, "curtain")
    elif kind == "braid":
        _lock(ctx, col, -1, [(176, 612), (206, 540), (212, 500)], [34, 30, 18], False)
        path = [(C + 180, 600), (C + 228, 490), (C + 246, 340), (C + 240, 180), (C + 228, 30)]
        segs = 11
        for k in range(segs):
            t = k / (segs - 1)
            from face import _along
            x, y = _along(path, t)
            w = 52 - 18 * t
            ellipse(ctx, x + (5 if k % 2 else -5), y, w / 2, 24, 0.35 if k % 2 else -0.35)
            _paint(ctx, col)
        x, y = path[-1]
        smooth(ctx, strip([(x, y - 10), (x + 6, y - 50), (x - 2, y - 80)], [20, 34, 6]))
        _paint(ctx, col)
        ellipse(ctx, x, y - 12, 14, 8)
        fill_stroke(ctx, rgb("#5fd6b8"), darken(rgb("#5fd6b8"), 0.5), 2)
        _cap(ctx, col, "side_r", part=-60)
    elif kind == "puffs":
        for s in (-1, 1):
            _bumpy(ctx, C + s * 208, 690, 80, 13)
            _paint(ctx, col)
            for k in range(5):
                a = k * 1.2
                ctx.new_sub_path()
                ctx.arc(C + s * 208 + 40 * math.cos(a), 690 + 40 * math.sin(a), 14, 0, 3)
                stroke(ctx, alpha(lighten(col, 0.4), 0.5), 2)
        _bumpy(ctx, C, 700, 185, 19)
        ctx.new_path()
        outer = [(C - 182, 520), (C - 200, 610), (C - 175, 705), (C - 105, 762), (C, 778),
                 (C + 105, 762), (C + 175, 705), (C + 200, 610), (C + 182, 520)]
        inner = [(C + 166, 540), (C + 160, 612), (C + 100, 650), (C, 640), (C - 100, 650),
                 (C - 160, 612), (C - 166, 540)]
        smooth(ctx, outer + inner, tension=0.9)
        _paint(ctx, col)
        for k in range(9):
            a = math.pi * (0.15 + 0.7 * k / 8)
            ctx.new_sub_path()
            ctx.arc(C + 130 * math.cos(a), 650 + 90 * math.sin(a), 14, 0, 3.2)
            stroke(ctx, alpha(lighten(col, 0.4), 0.5), 2)
        for s in (-1, 1):
            ellipse(ctx, C + s * 150, 735, 18, 12, s * 0.6)
            fill_stroke(ctx, rgb("#ffd84d"), darken(rgb("#ffd84d"), 0.5), 2)
    else:  # waves
        for s in (-1, 1):
            pts = [(178, 622), (222, 522)]
            for k in range(9):
                y = 440 - k * 65
                pts.append((248 + (12 if k % 2 else -4), y))
            _lock(ctx, col, s, pts, [38, 44] + [60 + 4 * (k % 3) for k in range(9)])
        _cap(ctx, col, "curtain")
        _flower(ctx, C - 128, 708, 30, "#7cc8ff", "#ffffff")
        _flower(ctx, C - 88, 738, 18, "#ffb3d1")
