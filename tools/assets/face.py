"""The character's face and everything worn on it, drawn in the makeup model's coordinates.

Every function draws in "face coordinates" (y up): the makeup model's own coordinates, in which
the eyes sit at (297 -+ 95, 502), the lips at (299, 370.5) and the ear lobes at (297 -+ 176,
432). The spa face is the same face moved by (74.5, 2.5); the dress-up head is the same face at
0.35 (layout.face_to_dressup). Callers set the cairo matrix so that face coordinates land on the
sprite; see Canvas.place(). Depends on layout.py, paint.py and style.py.
"""

import math

import layout as L
from paint import (alpha, circle, darken, ellipse, fill, fill_stroke, lighten, linear, mix,
                   poly, radial, rgb, smooth, strip, stroke)
from style import LINE, SKIN, SKIN_LINE, SKIN_SHADE, WHITE

F = L.FACE
C = F["cx"]
EY = F["eye_y"]
EDX = F["eye_dx"]
EW, EH = F["eye_w"], F["eye_h"]
LIPS = L.MAKEUP["lips"]
LOBE_Y = F["lobe_y"]
EAR_DX = F["ear_dx"]
EYES = [(C - EDX, EY, -1), (C + EDX, EY, 1)]   # centre x, centre y, side (outer corner)

FACE_RIGHT = [(C, 290), (C + 52, 297), (C + 104, 324), (C + 143, 370), (C + 166, 432),
              (C + 174, 500), (C + 170, 568), (C + 151, 628), (C + 108, 670), (C, 690)]


def face_path(ctx):
    pts = FACE_RIGHT + [(2 * C - x, y) for (x, y) in reversed(FACE_RIGHT[1:-1])]
    smooth(ctx, pts)


# --- head and body ---------------------------------------------------------------------------

def ears(ctx, skin=SKIN):
    for s in (-1, 1):
        ex = C + s * 184
        ellipse(ctx, ex, 466, 21, 42, s * 0.12)
        fill_stroke(ctx, skin, SKIN_LINE, 2.5)
        ctx.move_to(ex - s * 4, 500)
        ctx.curve_to(ex + s * 12, 494, ex + s * 10, 450, ex - s * 2, 446)
        stroke(ctx, alpha(SKIN_LINE, 0.6), 2.5)


def neck_and_shoulders(ctx, skin=SKIN, bottom=-40):
    right = [(C + 46, 360), (C + 47, 255), (C + 62, 222), (C + 120, 196), (C + 205, 170),
             (C + 258, 128), (C + 282, 60), (C + 292, bottom)]
    pts = right + [(2 * C - x, y) for (x, y) in reversed(right)]
    smooth(ctx, pts, tension=0.8)
    fill_stroke(ctx, linear(0, 360, 0, bottom, [(0, SKIN_SHADE), (0.25, skin), (1, skin)]),
                SKIN_LINE, 3)
    # collarbones
    for s in (-1, 1):
        ctx.move_to(C + s * 40, 200)
        ctx.curve_to(C + s * 80, 190, C + s * 120, 192, C + s * 150, 184)
        stroke(ctx, alpha(SKIN_LINE, 0.35), 3)
    # shade under the chin
    ellipse(ctx, C, 300, 50, 22)
    fill(ctx, alpha(SKIN_SHADE, 0.7))


def head(ctx, skin=SKIN, cheeks=0.25):
    face_path(ctx)
    fill(ctx, radial(C, 520, 260, [(0, lighten(skin, 0.35)), (0.7, skin),
                                   (1, mix(skin, SKIN_SHADE, 0.6))]), preserve=True)
    stroke(ctx, SKIN_LINE, 3)
    if cheeks:
        for s in (-1, 1):
            ellipse(ctx, C + s * 108, 425, 48, 30)
            fill(ctx, radial(C + s * 108, 425, 50, [(0, alpha(rgb("#ff9aa8"), cheeks)),
                                                    (1, alpha(rgb("#ff9aa8"), 0))]))


def brows(ctx, colour=rgb("#5a3a2e")):
    for s in (-1, 1):
        pts = [(C + s * 146, 560), (C + s * 124, 572), (C + s * 92, 577), (C + s * 52, 566)]
        smooth(ctx, strip(pts, [5, 11, 12, 8]))
        fill(ctx, colour)


def nose(ctx):
    ellipse(ctx, C + 6, 440, 14, 20)
    fill(ctx, radial(C + 8, 440, 20, [(0, alpha(SKIN_SHADE, 0.5)), (1, alpha(SKIN_SHADE, 0))]))
    ctx.move_to(C + 10, 446)
    ctx.curve_to(C + 17, 436, C + 14, 426, C + 4, 424)
    stroke(ctx, alpha(SKIN_LINE, 0.75), 2.8)
    for s in (-1, 1):
        ellipse(ctx, C + s * 10, 425, 4, 2.5)
        fill(ctx, alpha(SKIN_LINE, 0.5))
    ellipse(ctx, C - 3, 440, 4, 7)
    fill(ctx, (1, 1, 1, 0.4))


# --- eyes ------------------------------------------------------------------------------------

def eye_path(ctx, cx, cy, s, w=EW, h=EH):
    inner = (cx - s * w / 2, cy - 3)
    outer = (cx + s * w / 2, cy + 5)
    ctx.move_to(*inner)
    ctx.curve_to(cx - s * w * 0.32, cy + h * 0.78, cx + s * w * 0.28, cy + h * 0.82, *outer)
    ctx.curve_to(cx + s * w * 0.3, cy - h * 0.55, cx - s * w * 0.3, cy - h * 0.62, *inner)
    ctx.close_path()


def upper_lid(ctx, cx, cy, s, w=EW, h=EH):
    ctx.move_to(cx - s * w / 2, cy - 3)
    ctx.curve_to(cx - s * w * 0.32, cy + h * 0.78, cx + s * w * 0.28, cy + h * 0.82,
                 cx + s * w / 2, cy + 5)


def _lid_point(cx, cy, s, t, w=EW, h=EH):
    """Point and outward normal on the upper lid curve at t in [0, 1] (inner to outer)."""
    p0 = (cx - s * w / 2, cy - 3)
    p1 = (cx - s * w * 0.32, cy + h * 0.78)
    p2 = (cx + s * w * 0.28, cy + h * 0.82)
    p3 = (cx + s * w / 2, cy + 5)
    u = 1 - t
    x = u ** 3 * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t ** 3 * p3[0]
    y = u ** 3 * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t ** 3 * p3[1]
    dx = 3 * u * u * (p1[0] - p0[0]) + 6 * u * t * (p2[0] - p1[0]) + 3 * t * t * (p3[0] - p2[0])
    dy = 3 * u * u * (p1[1] - p0[1]) + 6 * u * t * (p2[1] - p1[1]) + 3 * t * t * (p3[1] - p2[1])
    ln = math.hypot(dx, dy) or 1
    nx, ny = -dy / ln, dx / ln
    if ny < 0:
        nx, ny = -nx, -ny
    return x, y, nx, ny


def eye_whites(ctx):
    for cx, cy, s in EYES:
        eye_path(ctx, cx, cy, s)
        fill(ctx, linear(0, cy + EH / 2, 0, cy - EH / 2, [(0, rgb("#e9dcef")), (0.35, WHITE),
                                                           (1, WHITE)]), preserve=True)
        stroke(ctx, alpha(SKIN_LINE, 0.8), 2)


LENS_COLOURS = ["#6b4a2b", "#3f8de0", "#3fae6b", "#8a5cf0", "#e0418f", "#8fb8c8", "#d49a2a",
                "#d6364a"]


def lens(ctx, colour, pattern=0):
    col = rgb(colour)
    for cx, cy, s in EYES:
        ctx.save()
        eye_path(ctx, cx, cy, s)
        ctx.clip()
        ix, iy, r = cx + s * 2, cy + 1, EH * 0.5
        circle(ctx, ix, iy, r)
        fill(ctx, radial(ix, iy, r, [(0, lighten(col, 0.45)), (0.6, col),
                                     (1, darken(col, 0.45))]), preserve=True)
        stroke(ctx, darken(col, 0.55), 2)
        if pattern == 1:   # starry
            from paint import star
            star(ctx, ix, iy, r * 0.55, r * 0.25)
            fill(ctx, alpha(lighten(col, 0.7), 0.8))
        elif pattern == 2:  # heart pupil
            from paint import heart
            heart(ctx, ix, iy, r * 0.42, up=1)
            fill(ctx, darken(col, 0.6))
        else:
            for k in range(12):
                a = k * math.pi / 6
                ctx.move_to(ix + math.cos(a) * r * 0.45, iy + math.sin(a) * r * 0.45)
                ctx.line_to(ix + math.cos(a) * r * 0.9, iy + math.sin(a) * r * 0.9)
            stroke(ctx, alpha(lighten(col, 0.6), 0.5), 1.5)
            circle(ctx, ix, iy, r * 0.42)
            fill(ctx, rgb("#1f1420"))
        circle(ctx, ix - s * 7 - 1, iy + 8, r * 0.26)
        fill(ctx, (1, 1, 1, 0.95))
        circle(ctx, ix + s * 6, iy - 7, r * 0.12)
        fill(ctx, (1, 1, 1, 0.8))
        # shade of the upper lid on the eyeball
        ellipse(ctx, cx, cy + EH * 0.55, EW * 0.6, EH * 0.3)
        fill(ctx, alpha(rgb("#6d4a5e"), 0.18))
        ctx.restore()


def liner(ctx, colour=rgb("#2b1a24"), wing=14):
    for cx, cy, s in EYES:
        pts = [_lid_point(cx, cy, s, t)[:2] for t in (0.05, 0.3, 0.55, 0.8, 1.0)]
        pts.append((cx + s * (EW / 2 + wing), cy + 14))
        smooth(ctx, strip(pts, [1.5, 3, 4, 5, 5, 1]), tension=0.9)
        fill(ctx, colour)


LASHES = [
    # count, length, curl, bottom lashes, thickness
    (7, 12, 0.5, False, 2.2),
    (9, 18, 0.8, False, 2.6),
    (11, 22, 1.0, True, 2.6),
    (6, 26, 1.2, False, 3.4),
    (13, 16, 0.6, True, 2.0),
    (8, 24, 0.3, False, 3.0),
    (10, 20, 1.4, True, 2.4),
    (12, 28, 0.9, True, 2.2),
]


def lashes(ctx, style, colour=rgb("#22141d")):
    count, length, curl, bottom, thick = LASHES[style]
    for cx, cy, s in EYES:
        upper_lid(ctx, cx, cy, s)
        stroke(ctx, colour, 3.5)
        for k in range(count):
            t = 0.15 + 0.85 * k / (count - 1)
            x, y, nx, ny = _lid_point(cx, cy, s, t)
            ln = length * (0.55 + 0.45 * t)
            tipx = x + nx * ln + s * ln * 0.45 * t * curl
            tipy = y + ny * ln
            ctx.move_to(x, y)
            ctx.curve_to(x + nx * ln * 0.5, y + ny * ln * 0.5,
                         tipx - s * ln * 0.15, tipy - ln * 0.1 * curl, tipx, tipy)
            stroke(ctx, colour, thick)
        if bottom:
            for k in range(5):
                t = 0.35 + 0.6 * k / 4
                bx = cx - s * EW / 2 + s * EW * t
                by = cy - EH * 0.42 * math.sin(math.pi * t) - 2
                ctx.move_to(bx, by)
                ctx.line_to(bx + s * 3, by - 6 - 3 * t)
                stroke(ctx, alpha(colour, 0.8), 1.6)


def closed_eyes(ctx, skin=SKIN):
    for cx, cy, s in EYES:
        eye_path(ctx, cx, cy, s, EW + 8, EH + 8)
        fill(ctx, linear(0, cy + EH, 0, cy - EH, [(0, SKIN_SHADE), (1, skin)]))
        ctx.move_to(cx - s * EW / 2, cy - 2)
        ctx.curve_to(cx - s * EW * 0.2, cy - 14, cx + s * EW * 0.25, cy - 14, cx + s * EW / 2,
                     cy + 2)
        stroke(ctx, rgb("#3b2430"), 3.5)
        for k in range(6):
            t = 0.25 + 0.7 * k / 5
            bx = cx - s * EW / 2 + s * EW * t
            by = cy - 2 - 12 * math.sin(math.pi * t)
            ctx.move_to(bx, by)
            ctx.line_to(bx + s * 4, by - 9)
            stroke(ctx, rgb("#3b2430"), 2.2)


# --- colour on the face ----------------------------------------------------------------------

def lips_path(ctx, cx=LIPS[0], cy=LIPS[1], w=92, h=40):
    hw = w / 2
    ctx.move_to(cx - hw, cy + 1)
    ctx.curve_to(cx - hw * 0.6, cy + h * 0.35, cx - hw * 0.35, cy + h * 0.55, cx - hw * 0.18,
                 cy + h * 0.5)
    ctx.curve_to(cx - hw * 0.08, cy + h * 0.47, cx - 3, cy + h * 0.38, cx, cy + h * 0.33)
    ctx.curve_to(cx + 3, cy + h * 0.38, cx + hw * 0.08, cy + h * 0.47, cx + hw * 0.18,
                 cy + h * 0.5)
    ctx.curve_to(cx + hw * 0.35, cy + h * 0.55, cx + hw * 0.6, cy + h * 0.35, cx + hw, cy + 1)
    ctx.curve_to(cx + hw * 0.62, cy - h * 0.5, cx - hw * 0.62, cy - h * 0.5, cx - hw, cy + 1)
    ctx.close_path()


def lips(ctx, colour, gloss=0.5, line=None):
    col = rgb(colour) if isinstance(colour, str) else colour
    lips_path(ctx)
    fill(ctx, linear(0, LIPS[1] + 20, 0, LIPS[1] - 20, [(0, lighten(col, 0.1)),
                                                        (1, darken(col, 0.15))]), preserve=True)
    stroke(ctx, line or darken(col, 0.35), 2)
    ctx.move_to(LIPS[0] - 44, LIPS[1] + 1)
    ctx.curve_to(LIPS[0] - 20, LIPS[1] - 3, LIPS[0] + 20, LIPS[1] - 3, LIPS[0] + 44, LIPS[1] + 1)
    stroke(ctx, darken(col, 0.45), 2.2)
    ellipse(ctx, LIPS[0] + 6, LIPS[1] - 9, 16, 4)
    fill(ctx, (1, 1, 1, gloss))
    ellipse(ctx, LIPS[0] - 14, LIPS[1] + 12, 7, 2.5)
    fill(ctx, (1, 1, 1, gloss * 0.7))


def blush(ctx, colour, shape=0):
    col = rgb(colour)
    for s in (-1, 1):
        x, y = C + s * 105, 425
        if shape == 1:     # hearts
            from paint import heart
            heart(ctx, x, y, 24, up=1)
            fill(ctx, alpha(col, 0.55))
        elif shape == 2:   # freckle sparkle
            ellipse(ctx, x, y, 50, 32)
            fill(ctx, radial(x, y, 50, [(0, alpha(col, 0.6)), (1, alpha(col, 0))]))
            for k in range(6):
                a = k * 1.1
                circle(ctx, x + 26 * math.cos(a), y + 14 * math.sin(a), 2.2)
                fill(ctx, (1, 1, 1, 0.8))
        else:
            ctx.save()
            ctx.translate(x, y)
            ctx.scale(1, 34 / 52)
            circle(ctx, 0, 0, 52)
            ctx.set_source(radial(0, 0, 52, [(0, alpha(col, 0.75)), (0.55, alpha(col, 0.45)),
                                             (1, alpha(col, 0))]))
            ctx.fill()
            ctx.restore()


def eye_shadow(ctx, colour, second=None):
    col = rgb(colour)
    col2 = rgb(second) if second else lighten(col, 0.5)
    # narrow enough to end inside "shadow_%d.png", which the game centres 5 px left of the face
    for cx, cy, s in EYES:
        ctx.save()
        ctx.translate(cx + s * 4, cy + 18)
        ctx.scale(0.95, 0.58)
        circle(ctx, 0, 0, 66)
        ctx.set_source(radial(s * 16, 12, 66, [(0, alpha(col, 0.95)), (0.5, alpha(col, 0.75)),
                                              (0.75, alpha(col2, 0.4)), (1, alpha(col2, 0))]))
        ctx.fill()
        ctx.restore()


# --- jewellery -------------------------------------------------------------------------------

EARRING_LOBES = [(C - EAR_DX, LOBE_Y), (C + EAR_DX, LOBE_Y)]


def _gem(ctx, x, y, r, colour):
    col = rgb(colour)
    circle(ctx, x, y, r)
    fill_stroke(ctx, radial(x - r * 0.3, y + r * 0.3, r * 1.3, [(0, lighten(col, 0.7)),
                                                                (1, col)]), darken(col, 0.5),
                max(1.2, r * 0.15))
    circle(ctx, x - r * 0.35, y + r * 0.35, r * 0.3)
    fill(ctx, (1, 1, 1, 0.85))


GOLDC = rgb("#f2b630")


def earring(ctx, style):
    for (x, y) in EARRING_LOBES:
        circle(ctx, x, y, 5)
        fill_stroke(ctx, GOLDC, darken(GOLDC, 0.5), 1.5)
        if style == 1:      # pearl drops
            ctx.move_to(x, y)
            ctx.line_to(x, y - 30)
            stroke(ctx, GOLDC, 3)
            _gem(ctx, x, y - 42, 13, "#f7f1ff")
        elif style == 2:    # gold hoops
            circle(ctx, x, y - 30, 28)
            stroke(ctx, darken(GOLDC, 0.4), 8)
            circle(ctx, x, y - 30, 28)
            stroke(ctx, GOLDC, 5)
        elif style == 3:    # pink hearts
            ctx.move_to(x, y)
            ctx.line_to(x, y - 22)
            stroke(ctx, GOLDC, 3)
            from paint import heart
            heart(ctx, x, y - 42, 18, up=1)
            fill_stroke(ctx, rgb("#ff5fa2"), darken(rgb("#ff5fa2"), 0.5), 2)
        elif style == 4:    # star dangles
            from paint import star
            for k, dy in enumerate((26, 56)):
                ctx.move_to(x, y - dy + 26)
                ctx.line_to(x, y - dy + 12)
                stroke(ctx, GOLDC, 2.5)
                star(ctx, x, y - dy, 13 - k * 2, 6 - k)
                fill_stroke(ctx, rgb("#ffe066"), darken(GOLDC, 0.5), 1.8)
        elif style == 5:    # blue chandelier
            ctx.move_to(x - 18, y - 30)
            ctx.line_to(x, y)
            ctx.line_to(x + 18, y - 30)
            stroke(ctx, GOLDC, 2.5)
            for k, dx in enumerate((-18, 0, 18)):
                _gem(ctx, x + dx, y - 34 - (10 if dx == 0 else 0), 8 if dx else 10, "#4fa8ff")
        elif style == 6:    # feather
            ctx.move_to(x, y)
            ctx.line_to(x, y - 16)
            stroke(ctx, GOLDC, 2.5)
            pts = [(x, y - 16), (x + 3, y - 40), (x, y - 70)]
            smooth(ctx, strip(pts, [4, 22, 2]), tension=1)
            fill_stroke(ctx, linear(0, y - 16, 0, y - 70, [(0, rgb("#b993ff")),
                                                          (1, rgb("#5fd6b8"))]),
                        darken(rgb("#7d5ad8"), 0.3), 1.5)
            ctx.move_to(x, y - 16)
            ctx.line_to(x + 1, y - 68)
            stroke(ctx, (1, 1, 1, 0.8), 1.5)
        else:               # red ruby studs with a drop
            _gem(ctx, x, y - 4, 10, "#e0314f")
            ctx.move_to(x, y - 14)
            ctx.line_to(x, y - 26)
            stroke(ctx, GOLDC, 2.5)
            _gem(ctx, x, y - 34, 7, "#e0314f")


NECK_L = (C - 50, 238)
NECK_R = (C + 50, 238)
PENDANT = (301, 168)


def necklace(ctx, style):
    (x0, y0), (x1, y1) = NECK_L, NECK_R
    px, py = PENDANT
    chain = [(x0, y0), (x0 + 8, 205), (px - 30, py + 14), (px, py + 4), (px + 30, py + 14),
             (x1 - 8, 205), (x1, y1)]
    if style == 1:      # pearl strand
        smooth(ctx, chain, closed=False)
        stroke(ctx, alpha(rgb("#c9c0d8"), 0.9), 2)
        n = 15
        for k in range(n):
            t = k / (n - 1)
            x, y = _along(chain, t)
            _gem(ctx, x, y, 6.5, "#f7f1ff")
    elif style == 2:    # gold heart locket
        smooth(ctx, chain, closed=False)
        stroke(ctx, GOLDC, 3)
        from paint import heart
        heart(ctx, px, py - 10, 17, up=1)
        fill_stroke(ctx, radial(px - 4, py - 4, 22, [(0, rgb("#fff1a8")), (1, GOLDC)]),
                    darken(GOLDC, 0.5), 2)
    elif style == 3:    # choker with a star
        pts = [(x0 + 2, 262), (px, 250), (x1 - 2, 262)]
        smooth(ctx, pts, closed=False)
        stroke(ctx, rgb("#2b1a24"), 9)
        from paint import star
        ctx.move_to(px, 250)
        ctx.line_to(px, 236)
        stroke(ctx, GOLDC, 2.5)
        star(ctx, px, 224, 14, 6)
        fill_stroke(ctx, rgb("#ffe066"), darken(GOLDC, 0.5), 2)
    elif style == 4:    # sapphire drop
        smooth(ctx, chain, closed=False)
        stroke(ctx, rgb("#d9dbe8"), 2.5)
        ellipse(ctx, px, py - 16, 12, 18)
        fill_stroke(ctx, radial(px - 4, py - 10, 20, [(0, rgb("#b9dcff")), (1, rgb("#2f6fd6"))]),
                    rgb("#1c3f80"), 2)
    elif style == 5:    # flower chain
        smooth(ctx, chain, closed=False)
        stroke(ctx, rgb("#7fd6a0"), 3)
        for k in range(7):
            x, y = _along(chain, 0.1 + 0.8 * k / 6)
            for p in range(5):
                a = p * 2 * math.pi / 5
                circle(ctx, x + 5 * math.cos(a), y + 5 * math.sin(a), 4.2)
                fill(ctx, rgb("#ff8fc1") if k % 2 else rgb("#ffd84d"))
            circle(ctx, x, y, 2.6)
            fill(ctx, WHITE)
    elif style == 6:    # layered gold chains
        for dy, w in ((0, 2.5), (-18, 2), (-34, 1.8)):
            pts = [(x0, y0), (x0 + 8, 205 + dy * 0.3), (px, py + 4 + dy), (x1 - 8, 205 + dy * 0.3),
                   (x1, y1)]
            smooth(ctx, pts, closed=False)
            stroke(ctx, GOLDC, w)
        circle(ctx, px, py - 32, 7)
        fill_stroke(ctx, GOLDC, darken(GOLDC, 0.5), 1.5)
    else:               # ruby pendant
        smooth(ctx, chain, closed=False)
        stroke(ctx, GOLDC, 2.5)
        poly(ctx, [(px, py - 2), (px + 12, py - 14), (px, py - 34), (px - 12, py - 14)])
        fill_stroke(ctx, linear(0, py, 0, py - 34, [(0, rgb("#ff7a8e")), (1, rgb("#b3122f"))]),
                    darken(GOLDC, 0.5), 2)


def _along(pts, t):
    """A point at fraction t of the length of a polyline."""
    segs = [math.hypot(b[0] - a[0], b[1] - a[1]) for a, b in zip(pts, pts[1:])]
    total = sum(segs)
    d = t * total
    for (a, b), ln in zip(zip(pts, pts[1:]), segs):
        if d <= ln:
            u = d / ln if ln else 0
            return a[0] + (b[0] - a[0]) * u, a[1] + (b[1] - a[1]) * u
        d -= ln
    return pts[-1]


# --- a simple top for the makeup and spa busts -----------------------------------------------

def bust_top(ctx, colour, top_y=112):
    col = rgb(colour)
    right = [(C, top_y - 6), (C + 120, top_y), (C + 240, top_y + 20), (C + 300, top_y + 8),
             (C + 310, -60)]
    pts = right + [(2 * C - x, y) for (x, y) in reversed(right[1:])]
    poly(ctx, pts)
    fill_stroke(ctx, linear(0, top_y, 0, -60, [(0, lighten(col, 0.2)), (1, col)]),
                darken(col, 0.4), 3)
    for s in (-1, 1):
        ctx.move_to(C + s * 150, top_y + 6)
        ctx.line_to(C + s * 170, 185)
        stroke(ctx, darken(col, 0.4), 9)
        ctx.move_to(C + s * 150, top_y + 6)
        ctx.line_to(C + s * 170, 185)
        stroke(ctx, col, 5)


def skin_outline():
    return SKIN_LINE


__all__ = ["C", "EY", "LINE"]
