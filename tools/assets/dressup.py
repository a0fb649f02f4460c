"""The dress-up scene: background, the standing model, the worn pieces (dresses, tops,
skirts and trousers, tails, bags, the dress-up hair), the category buttons and thumbnails.

Everything worn is a child of "dressup_model.png" at the model coordinates of layout.DRESSUP, so
each piece is drawn with Canvas.place() in those coordinates against one body (BODY below).
The head is the makeup face at 0.35 (layout.face_to_dressup), which is why the makeup earrings
and necklaces, scaled 0.35 and 0.3 by the game, land on the ears and the neck. Depends on
face.py, hair.py, thumbs.py, layout.py, paint.py, style.py.
"""

import math

import cairo

import face
import hair
import layout as L
from paint import (Canvas, alpha, bokeh, circle, darken, ellipse, fill, fill_stroke, heart,
                   lighten, linear, poly, radial, rgb, rounded_rect, seeded, smooth, star, strip,
                   stroke)
from style import GOLD, LINE, SKIN, SKIN_LINE, SKIN_SHADE, WHITE, card
from thumbs import fit, thumbnail

D = L.DRESSUP
X = L.DRESSUP_BODY_X         # the body's centre line
# body landmarks (model coordinates)
SHOULDER_Y, BUST_Y, WAIST_Y, HIP_Y, CROTCH_Y = 590, 545, 455, 400, 368
KNEE_Y, ANKLE_Y = 205, 34


def sym(right, cx=X):
    """A closed outline from its right half (top to bottom), mirrored about cx."""
    return right + [(2 * cx - x, y) for (x, y) in reversed(right)]


def outline(ctx, right, paint, line, width=2.5, cx=X, tension=0.8):
    smooth(ctx, sym(right, cx), tension=tension)
    fill(ctx, paint, preserve=True)
    stroke(ctx, line, width)


def vgrad(col, top, bottom, light=0.25, dark=0.15):
    return linear(0, top, 0, bottom, [(0, lighten(col, light)), (1, darken(col, dark))])


# --- the body ------------------------------------------------------------------------------

def head_space(ctx):
    """Switches ctx from model coordinates to face coordinates for the dress-up head."""
    s = L.DRESSUP_HEAD_SCALE
    ctx.translate(*L.DRESSUP_HEAD)
    ctx.scale(s, s)
    ctx.translate(-face.C, -face.EY)


def arm(ctx, side):
    pts = [(X + side * 56, 585), (X + side * 70, 520), (X + side * 80, 460), (X + side * 86, 400),
           (X + side * 88, 378)]
    smooth(ctx, strip(pts, [24, 20, 17, 15, 14]), tension=0.9)
    fill_stroke(ctx, SKIN, SKIN_LINE, 2)
    ellipse(ctx, X + side * 89, 366, 9, 13, side * 0.2)
    fill_stroke(ctx, SKIN, SKIN_LINE, 2)


def leg(ctx, side):
    x0 = X + side * 26
    pts = [(x0, HIP_Y), (x0 - side * 2, 300), (x0 - side * 4, KNEE_Y), (x0 - side * 2, 120),
           (x0 - side * 1, ANKLE_Y)]
    smooth(ctx, strip(pts, [44, 34, 24, 22, 15]), tension=0.9)
    fill_stroke(ctx, linear(0, HIP_Y, 0, ANKLE_Y, [(0, SKIN), (1, SKIN_SHADE)]), SKIN_LINE, 2)


def shoes(ctx, colour="#ff5fa2"):
    col = rgb(colour)
    for side in (-1, 1):
        x0 = X + side * 25
        smooth(ctx, [(x0 - 10, 40), (x0 + 10, 40), (x0 + side * 14 + 2, 14), (x0 + side * 8, 6),
                     (x0 - side * 12, 6), (x0 - 11, 20)], tension=0.8)
        fill_stroke(ctx, vgrad(col, 40, 6), darken(col, 0.45), 2)
        ctx.move_to(x0 - side * 10, 8)
        ctx.line_to(x0 - side * 12, 3)   # the heel stops above the image's bottom edge
        stroke(ctx, darken(col, 0.45), 3)


def torso(ctx):
    right = [(X, 600), (X + 30, 600), (X + 58, SHOULDER_Y - 2), (X + 52, BUST_Y),
             (X + 38, WAIST_Y), (X + 54, HIP_Y), (X + 44, CROTCH_Y - 6), (X + 6, CROTCH_Y - 14)]
    outline(ctx, right, SKIN, SKIN_LINE, 2)


def neck(ctx):
    hx = L.DRESSUP_HEAD[0]
    rounded_rect(ctx, hx - 16, 580, 32, 50, 10)
    fill_stroke(ctx, linear(0, 630, 0, 580, [(0, SKIN_SHADE), (1, SKIN)]), SKIN_LINE, 2)


def underwear(ctx):
    col = rgb("#f6e9f2")
    right = [(X, 562), (X + 44, 566), (X + 48, 530), (X + 38, WAIST_Y), (X + 52, HIP_Y + 4),
             (X + 40, CROTCH_Y), (X + 8, CROTCH_Y - 8)]
    outline(ctx, right, col, rgb("#c9a9bf"), 2)
    for side in (-1, 1):
        ctx.move_to(X + side * 30, 564)
        ctx.line_to(X + side * 40, 592)
        stroke(ctx, rgb("#c9a9bf"), 3)


def head(ctx, lens=1, lash=1, lips="#ff7fa6"):
    ctx.save()
    head_space(ctx)
    face.ears(ctx)
    face.head(ctx, cheeks=0.35)
    face.brows(ctx)
    face.nose(ctx)
    face.eye_whites(ctx)
    face.lens(ctx, face.LENS_COLOURS[lens - 1])
    face.liner(ctx)
    face.lashes(ctx, lash)
    face.lips(ctx, lips, 0.5)
    ctx.restore()


def body(ctx):
    for s in (-1, 1):
        leg(ctx, s)
    shoes(ctx)
    torso(ctx)
    for s in (-1, 1):
        arm(ctx, s)
    underwear(ctx)
    neck(ctx)
    head(ctx)


def model_canvas():
    cv = Canvas(*L.DRESSUP_MODEL)
    cv.local()
    ctx = cv.ctx
    # a soft floor shadow under the feet
    ellipse(ctx, X, 11, 90, 10)
    fill(ctx, radial(X, 11, 90, [(0, (0.3, 0.1, 0.25, 0.3)), (1, (0.3, 0.1, 0.25, 0))]))
    body(ctx)
    return cv


# --- dresses -------------------------------------------------------------------------------

DRESSES = [
    # colour, trim, hem y, hem half-width, style
    ("#ff7eb6", "#ffd6ea", 0, 122, "gown"),
    ("#b993ff", "#f1e6ff", 200, 78, "aline"),
    ("#4fd1b5", "#d9fff5", 0, 110, "mermaid"),
    ("#e8334f", "#ffd0d7", 290, 72, "party"),
    ("#7cc8ff", "#e3f4ff", 0, 118, "tiers"),
    ("#f2b630", "#fff3c4", 150, 70, "sequin"),
    ("#2d2336", "#ff8fc1", 215, 88, "dots"),
    ("#ff9ccf", "#fff0f7", 0, 126, "rainbow"),
]


def bodice(ctx, col, trim, straps=True):
    right = [(X, 548), (X + 22, 560), (X + 50, 556), (X + 46, 520), (X + 37, WAIST_Y)]
    pts = right + [(2 * X - x, y) for (x, y) in reversed(right)]
    smooth(ctx, pts, tension=0.8)
    fill_stroke(ctx, vgrad(col, 560, WAIST_Y), darken(col, 0.45), 2.5)
    if straps:
        for s in (-1, 1):
            ctx.move_to(X + s * 36, 556)
            ctx.line_to(X + s * 42, 592)
            stroke(ctx, darken(col, 0.45), 6)
            ctx.move_to(X + s * 36, 556)
            ctx.line_to(X + s * 42, 592)
            stroke(ctx, col, 3.5)
    ctx.move_to(X - 48, 552)
    ctx.curve_to(X - 20, 562, X + 20, 562, X + 48, 552)
    stroke(ctx, trim, 4)


def skirt_shape(ctx, col, hem_y, hw, waist=WAIST_Y, flare=1.0, line=None):
    right = [(X, waist + 4), (X + 38, waist + 2), (X + 48 + 10 * flare, waist - 40),
             (X + hw * 0.8, (waist + hem_y) / 2), (X + hw, hem_y + 6), (X + hw * 0.5, hem_y - 4),
             (X, hem_y - 6)]
    smooth(ctx, sym(right), tension=0.75)
    fill_stroke(ctx, vgrad(col, waist, hem_y), line or darken(col, 0.45), 2.5)


def draw_dress(ctx, n):
    colour, trim, hem, hw, style = DRESSES[n - 1]
    col, tr = rgb(colour), rgb(trim)
    rnd = seeded("dress%d" % n)
    if style == "mermaid":
        right = [(X, WAIST_Y + 4), (X + 38, WAIST_Y + 2), (X + 54, HIP_Y), (X + 46, 280),
                 (X + 40, 180), (X + 70, 90), (X + hw, 4), (X + 50, -4), (X, -6)]
        smooth(ctx, sym(right), tension=0.75)
        fill_stroke(ctx, vgrad(col, WAIST_Y, 0), darken(col, 0.45), 2.5)
        for k in range(4):
            y = 150 - k * 35
            ctx.move_to(X - 44 - k * 16, y)
            ctx.curve_to(X - 20, y - 14, X + 20, y - 14, X + 44 + k * 16, y)
            stroke(ctx, alpha(tr, 0.7), 2.5)
    elif style == "tiers":
        for k, (y0, y1, w) in enumerate([(WAIST_Y, 300, 70), (320, 150, 96), (170, 0, hw)]):
            skirt_shape(ctx, lighten(col, 0.15 * (2 - k)), y1, w, waist=y0, flare=0.5 + k * 0.5)
            ctx.move_to(X - w, y1 + 8)
            for j in range(9):
                ctx.line_to(X - w + (j + 0.5) * 2 * w / 9, y1 + (0 if j % 2 else 12))
            stroke(ctx, alpha(tr, 0.9), 2)
    elif style == "rainbow":
        bands = ["#ff8fa3", "#ffc542", "#7be0a8", "#7cc8ff", "#b993ff"]
        for k, c in enumerate(bands):
            skirt_shape(ctx, rgb(c), 0 + k * 28, hw - k * 14, flare=1.2 - k * 0.15)
        for _ in range(40):
            x, y = rnd.uniform(X - 100, X + 100), rnd.uniform(20, 400)
            star(ctx, x, y, 4, 1.8)
            fill(ctx, (1, 1, 1, 0.8))
    else:
        skirt_shape(ctx, col, hem, hw, flare=1.4 if style in ("gown", "dots") else 0.8)
        if style == "gown":
            for k in range(5):
                x = X - 90 + k * 45
                ctx.move_to(X + (x - X) * 0.25, WAIST_Y - 10)
                ctx.curve_to(x, 300, x * 1.0, 120, X + (x - X) * 1.25, 8)
                stroke(ctx, alpha(darken(col, 0.3), 0.35), 2.5)
        elif style == "aline":
            for _ in range(18):
                x, y = rnd.uniform(X - 60, X + 60), rnd.uniform(hem + 20, WAIST_Y - 20)
                star(ctx, x, y, 5, 2.2)
                fill(ctx, alpha(tr, 0.9))
        elif style == "party":
            for k in range(3):
                y = hem + 12 + k * 40
                ctx.move_to(X - hw + 6 + k * 8, y)
                for j in range(8):
                    ctx.line_to(X - hw + 6 + k * 8 + (j + 0.5) * (2 * hw - 12 - 16 * k) / 8,
                                y + (0 if j % 2 else 10))
                stroke(ctx, alpha(tr, 0.8), 2.5)
        elif style == "sequin":
            for _ in range(120):
                x, y = rnd.uniform(X - 70, X + 70), rnd.uniform(hem, WAIST_Y)
                circle(ctx, x, y, 2.2)
                fill(ctx, (1, 1, 0.85, rnd.uniform(0.4, 0.9)))
        elif style == "dots":
            for _ in range(30):
                x, y = rnd.uniform(X - 80, X + 80), rnd.uniform(hem + 10, WAIST_Y - 15)
                circle(ctx, x, y, 5)
                fill(ctx, tr)
    bodice(ctx, col, tr, straps=style not in ("gown", "mermaid"))
    # waist ribbon
    rounded_rect(ctx, X - 40, WAIST_Y - 6, 80, 12, 5)
    fill_stroke(ctx, tr, darken(col, 0.45), 2)
    if style in ("gown", "party", "rainbow"):
        for s in (-1, 1):
            poly(ctx, [(X, WAIST_Y), (X + s * 22, WAIST_Y + 12), (X + s * 22, WAIST_Y - 12)])
            fill_stroke(ctx, tr, darken(col, 0.45), 2)
        circle(ctx, X, WAIST_Y, 6)
        fill_stroke(ctx, tr, darken(col, 0.45), 2)


# --- tops ----------------------------------------------------------------------------------

TOPS = [
    ("#ff8fc1", "heart"), ("#ffffff", "sailor"), ("#b993ff", "hoodie"), ("#fff6ec", "ruffle"),
    ("#6c9bd8", "denim"), ("#ffd24a", "knit"), ("#5fd6b8", "stars"), ("#e8334f", "offshoulder"),
]


def top_outline(style):
    neck_depth = 556 if style != "offshoulder" else 566
    right = [(X, neck_depth), (X + 20, 572), (X + 34, 598), (X + 62, 594), (X + 74, 560),
             (X + 78, 540), (X + 56, 534), (X + 50, 500), (X + 42, 446), (X, 442)]
    if style == "offshoulder":
        right = [(X, 566), (X + 40, 568), (X + 70, 572), (X + 80, 548), (X + 56, 536),
                 (X + 50, 500), (X + 42, 446), (X, 442)]
    if style == "hoodie":
        right[-2] = (X + 46, 470)
        right[-1] = (X, 466)
    return right


def draw_top(ctx, n):
    colour, style = TOPS[n - 1]
    col = rgb(colour)
    line = darken(col, 0.5) if style != "sailor" else rgb("#27407a")
    outline(ctx, top_outline(style), vgrad(col, 600, 440, 0.2, 0.1), line, 2.5, tension=0.7)
    rnd = seeded("top%d" % n)
    if style == "heart":
        heart(ctx, X, 505, 16, up=1)
        fill_stroke(ctx, rgb("#ffffff"), line, 2)
    elif style == "sailor":
        poly(ctx, [(X - 34, 598), (X, 540), (X + 34, 598), (X + 20, 572), (X, 556), (X - 20, 572)])
        fill_stroke(ctx, rgb("#27407a"), rgb("#27407a"), 2)
        for y in (470, 490, 510):
            ctx.move_to(X - 48, y)
            ctx.line_to(X + 48, y)
        stroke(ctx, rgb("#27407a"), 5)
        poly(ctx, [(X, 540), (X - 12, 526), (X + 12, 526)])
        fill(ctx, rgb("#e8334f"))
    elif style == "hoodie":
        for s in (-1, 1):
            ctx.move_to(X + s * 10, 560)
            ctx.line_to(X + s * 14, 520)
            stroke(ctx, WHITE, 2.5)
        rounded_rect(ctx, X - 28, 476, 56, 22, 8)
        stroke(ctx, line, 2)
    elif style == "ruffle":
        for k in range(4):
            y = 540 - k * 22
            ctx.move_to(X - 30, y)
            for j in range(6):
                ctx.line_to(X - 30 + (j + 0.5) * 10, y + (0 if j % 2 else -6))
            stroke(ctx, rgb("#e8b9cf"), 2)
    elif style == "denim":
        for s in (-1, 1):
            poly(ctx, [(X + s * 20, 572), (X + s * 6, 520), (X + s * 4, 446), (X + s * 44, 446),
                       (X + s * 52, 520), (X + s * 34, 598)])
            fill_stroke(ctx, rgb("#4a79c0"), rgb("#27407a"), 2)
            rounded_rect(ctx, X + s * 30 - 10, 510, 20, 16, 3)
            stroke(ctx, rgb("#ffd24a"), 1.5)
    elif style == "knit":
        for k in range(8):
            x = X - 42 + k * 12
            ctx.move_to(x, 450)
            ctx.line_to(x, 560)
        stroke(ctx, alpha(darken(col, 0.3), 0.35), 2)
    elif style == "stars":
        for _ in range(9):
            x, y = rnd.uniform(X - 38, X + 38), rnd.uniform(456, 540)
            star(ctx, x, y, 6, 2.6)
            fill(ctx, WHITE)
    elif style == "offshoulder":
        ctx.move_to(X - 78, 562)
        ctx.curve_to(X - 30, 574, X + 30, 574, X + 78, 562)
        stroke(ctx, rgb("#ffd0d7"), 5)


# --- skirts and trousers --------------------------------------------------------------------

BOTTOMS = [
    ("#4a79c0", "jeans"), ("#ff8fc1", "pleats"), ("#f7f3ea", "wide"), ("#b993ff", "tulle"),
    ("#ff6f91", "leggings"), ("#6c9bd8", "denimskirt"), ("#7a9a55", "cargo"), ("#ffd24a", "dots"),
]


def trousers(ctx, col, line, wide=0.0, ankle=ANKLE_Y + 6):
    for s in (-1, 1):
        x0 = X + s * 26
        pts = [(X + s * 2, 444), (X + s * 40, 446), (X + s * 55, HIP_Y), (x0 + s * (26 + 30 * wide),
                                                                          ankle),
               (x0 - s * (12 + 10 * wide), ankle), (X + s * 4, CROTCH_Y - 10)]
        smooth(ctx, pts, tension=0.5)
        fill_stroke(ctx, vgrad(col, 446, ankle), line, 2.5)


def draw_bottom(ctx, n):
    colour, style = BOTTOMS[n - 1]
    col = rgb(colour)
    line = darken(col, 0.5)
    rnd = seeded("pent%d" % n)
    if style in ("jeans", "wide", "leggings", "cargo"):
        trousers(ctx, col, line, wide={"jeans": 0.05, "wide": 0.7, "leggings": -0.2,
                                       "cargo": 0.25}[style])
        if style == "jeans":
            for s in (-1, 1):
                ctx.move_to(X + s * 16, 430)
                ctx.curve_to(X + s * 26, 410, X + s * 40, 410, X + s * 48, 425)
                stroke(ctx, rgb("#ffd24a"), 1.5)
        if style == "leggings":
            ctx.save()
            trousers(ctx, col, line, wide=-0.2)
            ctx.clip()
            for k in range(14):
                y = 60 + k * 26
                ctx.rectangle(X - 80, y, 160, 10)
            fill(ctx, alpha(WHITE, 0.6))
            ctx.restore()
        if style == "cargo":
            for s in (-1, 1):
                rounded_rect(ctx, X + s * 50 - 14, 230, 28, 34, 4)
                fill_stroke(ctx, darken(col, 0.12), line, 2)
    else:
        hem, hw = {"pleats": (40, 100), "tulle": (20, 118), "denimskirt": (250, 66),
                   "dots": (140, 92)}[style]
        right = [(X, 446), (X + 40, 446), (X + 56, HIP_Y), (X + hw * 0.85, (446 + hem) / 2),
                 (X + hw, hem + 4), (X, hem - 4)]
        smooth(ctx, sym(right), tension=0.6)
        fill_stroke(ctx, vgrad(col, 446, hem), line, 2.5)
        if style == "pleats":
            for k in range(-4, 5):
                ctx.move_to(X + k * 9, 440)
                ctx.line_to(X + k * (hw / 4.2), hem + 4)
            stroke(ctx, alpha(line, 0.4), 2)
        elif style == "tulle":
            for _ in range(60):
                x, y = rnd.uniform(X - 90, X + 90), rnd.uniform(hem + 20, 420)
                circle(ctx, x, y, 1.8)
                fill(ctx, (1, 1, 1, 0.8))
        elif style == "denimskirt":
            ctx.move_to(X, 440)
            ctx.line_to(X, hem)
            stroke(ctx, rgb("#ffd24a"), 1.5)
        elif style == "dots":
            for _ in range(26):
                x, y = rnd.uniform(X - 70, X + 70), rnd.uniform(hem + 12, 420)
                circle(ctx, x, y, 5)
                fill(ctx, WHITE)
    rounded_rect(ctx, X - 42, 436, 84, 12, 4)
    fill_stroke(ctx, darken(col, 0.12), line, 2)


# --- tails ---------------------------------------------------------------------------------

ROOT = (226, 362)
TAILS = [
    ("#ff9ccf", "#ffffff", "cat"), ("#ff9f43", "#ffffff", "fox"), ("#8b8b99", "#3a3a48", "stripes"),
    ("#b993ff", "#ffc542", "rainbow"), ("#e0314f", "#e0314f", "devil"),
    ("#ffffff", "#e4e8ff", "cloud"), ("#f2c65a", "#6b3e26", "leopard"),
    ("#4fd1b5", "#b9fff0", "mermaid"),
]


def draw_tail(ctx, n):
    colour, second, style = TAILS[n - 1]
    col, sec = rgb(colour), rgb(second)
    line = darken(col, 0.5) if style != "cloud" else rgb("#9aa6bf")
    path = [ROOT, (190, 330), (130, 300), (80, 250), (60, 190), (78, 130), (110, 104)]
    widths = [22, 26, 30, 34, 34, 30, 12]
    if style == "fox":
        widths = [24, 34, 48, 60, 62, 54, 10]
    if style == "cloud":
        widths = [26, 40, 54, 62, 64, 58, 30]
    if style in ("devil", "mermaid"):
        widths = [14, 12, 12, 11, 10, 9, 6]
    smooth(ctx, strip(path, widths), tension=0.9)
    fill_stroke(ctx, vgrad(col, 360, 100), line, 2.5)
    rnd = seeded("tail%d" % n)
    ctx.save()
    smooth(ctx, strip(path, widths), tension=0.9)
    ctx.clip()
    if style == "fox":
        circle(ctx, 104, 108, 34)
        fill(ctx, sec)
    elif style == "cat":
        circle(ctx, 106, 106, 18)
        fill(ctx, sec)
    elif style == "stripes":
        from face import _along
        for k in range(2, 9):
            x, y = _along(path, k / 9.0)
            circle(ctx, x, y, 16)
            fill(ctx, sec)
    elif style == "rainbow":
        from face import _along
        cols = ["#ff8fa3", "#ffc542", "#7be0a8", "#7cc8ff", "#b993ff"]
        for k in range(10):
            x, y = _along(path, k / 10.0)
            circle(ctx, x, y, 22)
            fill(ctx, rgb(cols[k % 5]))
    elif style == "leopard":
        for _ in range(18):
            x, y = rnd.uniform(60, 230), rnd.uniform(100, 360)
            ellipse(ctx, x, y, 6, 4, rnd.uniform(0, 3))
            stroke(ctx, sec, 2.5)
    elif style == "cloud":
        for _ in range(14):
            x, y = rnd.uniform(60, 220), rnd.uniform(100, 350)
            ctx.new_sub_path()
            ctx.arc(x, y, 10, 0.3, 2.8)
            stroke(ctx, alpha(sec, 0.9), 2)
    ctx.restore()
    if style == "devil":
        x, y = path[-1]
        heart(ctx, x + 12, y - 12, 18, up=1)
        fill_stroke(ctx, col, line, 2.5)
    if style == "mermaid":
        x, y = path[-1]
        for s in (-1, 1):
            smooth(ctx, [(x, y), (x + 30, y + s * 8 - 6), (x + 44, y + s * 30 - 10),
                         (x + 18, y + s * 6 - 4)])
            fill_stroke(ctx, linear(x, 0, x + 44, 0, [(0, col), (1, sec)]), line, 2)
    if style == "cloud":
        for k in range(6):
            from face import _along
            x, y = _along(path, 0.3 + k * 0.12)
            circle(ctx, x, y, 20)
            fill(ctx, (1, 1, 1, 0.6))


# --- bags ----------------------------------------------------------------------------------

STRAP_FROM = (176, 592)
BAG_AT = (292, 428)
BAGS = [
    ("#ff5fa2", "heart"), ("#e8c37a", "round"), ("#8a5cf0", "flap"), ("#ffffff", "bunny"),
    ("#ffc542", "star"), ("#7cc8ff", "shell"), ("#e8334f", "bow"), ("#5fd6b8", "gem"),
]


def draw_bag(ctx, n):
    colour, style = BAGS[n - 1]
    col = rgb(colour)
    line = darken(col, 0.5) if style != "bunny" else rgb("#9aa6bf")
    bx, by = BAG_AT
    ctx.move_to(*STRAP_FROM)
    ctx.curve_to(210, 560, 260, 500, bx - 4, by + 22)
    stroke(ctx, darken(col, 0.5), 5, preserve=True)
    ctx.move_to(*STRAP_FROM)
    ctx.curve_to(210, 560, 260, 500, bx - 4, by + 22)
    stroke(ctx, lighten(col, 0.2), 2.5)
    paint = vgrad(col, by + 30, by - 30)
    if style == "heart":
        heart(ctx, bx, by - 4, 28, up=1)
        fill_stroke(ctx, paint, line, 2.5)
    elif style == "round":
        circle(ctx, bx, by, 28)
        fill_stroke(ctx, paint, line, 2.5)
        for k in range(4):
            circle(ctx, bx, by, 8 + k * 6)
            stroke(ctx, alpha(line, 0.35), 1.5)
    elif style == "flap":
        rounded_rect(ctx, bx - 30, by - 24, 60, 44, 8)
        fill_stroke(ctx, paint, line, 2.5)
        poly(ctx, [(bx - 30, by + 20), (bx + 30, by + 20), (bx, by - 6)])
        fill_stroke(ctx, lighten(col, 0.15), line, 2)
        circle(ctx, bx, by - 4, 4)
        fill(ctx, rgb("#ffc542"))
    elif style == "bunny":
        for s in (-1, 1):
            ellipse(ctx, bx + s * 12, by + 34, 8, 18, s * 0.2)
            fill_stroke(ctx, WHITE, line, 2)
        circle(ctx, bx, by, 26)
        fill_stroke(ctx, WHITE, line, 2.5)
        for s in (-1, 1):
            circle(ctx, bx + s * 9, by + 4, 3)
            fill(ctx, LINE)
        circle(ctx, bx, by - 4, 3)
        fill(ctx, rgb("#ff8fc1"))
    elif style == "star":
        star(ctx, bx, by, 32, 15)
        fill_stroke(ctx, paint, line, 2.5)
    elif style == "shell":
        ctx.move_to(bx - 30, by - 18)
        ctx.curve_to(bx - 34, by + 30, bx + 34, by + 30, bx + 30, by - 18)
        ctx.close_path()
        fill_stroke(ctx, paint, line, 2.5)
        for k in range(-2, 3):
            ctx.move_to(bx, by - 16)
            ctx.line_to(bx + k * 12, by + 18)
        stroke(ctx, alpha(line, 0.5), 1.5)
    elif style == "bow":
        rounded_rect(ctx, bx - 28, by - 22, 56, 42, 10)
        fill_stroke(ctx, paint, line, 2.5)
        for s in (-1, 1):
            poly(ctx, [(bx, by + 8), (bx + s * 16, by + 18), (bx + s * 16, by - 2)])
            fill_stroke(ctx, WHITE, line, 1.5)
    else:
        poly(ctx, [(bx, by + 30), (bx + 28, by + 8), (bx + 18, by - 26), (bx - 18, by - 26),
                   (bx - 28, by + 8)])
        fill_stroke(ctx, paint, line, 2.5)
        poly(ctx, [(bx, by + 30), (bx + 8, by + 4), (bx, by - 26), (bx - 8, by + 4)])
        fill(ctx, (1, 1, 1, 0.35))


# --- dress-up hair --------------------------------------------------------------------------

def draw_hair(ctx, n):
    ctx.save()
    head_space(ctx)
    hair.draw(ctx, n)
    ctx.restore()


def figure(ctx, dress=1, hair_n=1, earring=1, necklace=1, top=None, skirt=None, tail=None,
           bag=None):
    """The whole dressed character in model coordinates, pieces in the game's drawing order."""
    body(ctx)
    ctx.save()
    ctx.translate(*D["necklace"])
    ctx.scale(L.DRESSUP_NECKLACE_SCALE, L.DRESSUP_NECKLACE_SCALE)
    ctx.translate(-L.MAKEUP["necklace"][0], -L.MAKEUP["necklace"][1])
    face.necklace(ctx, necklace)
    ctx.restore()
    if tail:
        draw_tail(ctx, tail)
    if dress:
        draw_dress(ctx, dress)
    if skirt:
        draw_bottom(ctx, skirt)
    if top:
        draw_top(ctx, top)
    ctx.save()
    ctx.translate(*D["earring"])
    ctx.scale(L.DRESSUP_EARRING_SCALE, L.DRESSUP_EARRING_SCALE)
    ctx.translate(-L.MAKEUP["earring"][0], -L.MAKEUP["earring"][1])
    face.earring(ctx, earring)
    ctx.restore()
    draw_hair(ctx, hair_n)
    if bag:
        draw_bag(ctx, bag)


def piece(size, key, draw, n):
    cv = Canvas(*size)
    cv.place(D[key])
    draw(cv.ctx, n)
    return cv


# Centred on their layout positions and large enough for the longest piece of each kind (the
# dresses' straps reach the shoulders, the widest skirt's hem its left side).
SIZES = {"dress": (280, 644), "skirt": (288, 472), "top": (190, 180), "tail": (240, 330),
         "bag": (200, 240), "hair": (280, 520)}


# --- category buttons, thumbnails -----------------------------------------------------------

def cat_button(draw, colour):
    w, h = L.DRESSUP_CATEGORY_BTN
    cv = Canvas(w, h)
    col = rgb(colour)
    card(cv, 5, 3, w - 10, h - 10, lighten(col, 0.7), lighten(col, 0.2), r=22, shade_dy=2,
         shade_blur=2)
    ctx = cv.ctx
    ctx.save()
    ctx.rectangle(10, 8, w - 20, h - 20)
    ctx.clip()
    ctx.set_matrix(cairo.Matrix(1, 0, 0, -1, w / 2, h / 2 + 2))
    draw(ctx, w - 22, h - 28)
    ctx.restore()
    return cv


def fit_piece(ctx, w, h, box, draw, n, margin=0.92):
    x0, y0, x1, y1 = box
    fit(ctx, w, h, x1 - x0, y1 - y0, ((x0 + x1) / 2, (y0 + y1) / 2), margin)
    draw(ctx, n)


CAT_BOX = {"dress": (120, 180, 340, 590), "top": (140, 430, 320, 610),
           "skirt": (130, 60, 330, 450), "tail": (30, 80, 240, 380), "bag": (250, 385, 335, 470)}
BOX = {"dress": (80, -10, 380, 600), "top": (140, 430, 320, 610), "skirt": (110, 0, 350, 450),
       "tail": (30, 80, 240, 380), "bag": (232, 376, 342, 486), "hair": (100, 440, 340, 800)}


def hair_head(ctx, n):
    ctx.save()
    head_space(ctx)
    face.neck_and_shoulders(ctx, bottom=150)
    face.ears(ctx)
    face.head(ctx)
    face.brows(ctx)
    face.eye_whites(ctx)
    face.lens(ctx, face.LENS_COLOURS[0])
    face.lashes(ctx, 0)
    face.lips(ctx, "#e69a90", 0.4)
    ctx.restore()
    draw_hair(ctx, n)


def thumb(kind, n, item_x):
    draw = {"dress": draw_dress, "top": draw_top, "skirt": draw_bottom, "tail": draw_tail,
            "bag": draw_bag}[kind]
    h = 200 if kind == "dress" else 150
    box = BOX[kind]
    if kind == "dress":
        # each dress fills its card, from the hem to the neckline
        hem = DRESSES[n - 1][2]
        box = (box[0], hem - 12, box[2], 600)

    def art(ctx, w, hh):
        fit_piece(ctx, w, hh, box, draw, n)
    return thumbnail(h, art, item_x, top="#ffffff", bottom="#e9e1ff")


CATEGORY_ART = [
    ("dress_button_1.png", "hair", 1, "#ff8fc1"),
    ("dress_button_2.png", "dress", 1, "#b993ff"),
    ("dress_button_3.png", "top", 1, "#6cc2ff"),
    ("dress_button_4.png", "skirt", 2, "#5fd6b8"),
    ("dress_button_5.png", "tail", 1, "#ffc542"),
    ("dress_button_6.png", "bag", 1, "#ff9f43"),
]


# --- background ------------------------------------------------------------------------------

def background():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#f3e6ff")), (1, rgb("#e0c9f7"))]))
    rnd = seeded("dressup_bg")
    # a wardrobe rail with clothes behind
    ctx.rectangle(150, 120, 420, 10)
    fill_stroke(ctx, rgb("#f2b630"), LINE, 2)
    for k in range(7):
        x = 175 + k * 62
        c = rgb(["#ff8fc1", "#7cc8ff", "#ffc542", "#5fd6b8", "#b993ff", "#ff9f43", "#ff6f91"][k])
        ctx.move_to(x, 130)
        ctx.line_to(x, 150)
        stroke(ctx, LINE, 2)
        poly(ctx, [(x - 26, 160), (x + 26, 160), (x + 34, 300), (x - 34, 300)])
        fill_stroke(ctx, alpha(c, 0.55), alpha(LINE, 0.4), 2)
    # curtains
    for side in (-1, 1):
        x0 = 0 if side < 0 else w
        pts = [(x0, 0), (x0 - side * 150, 0), (x0 - side * 110, 300), (x0 - side * 60, 520),
               (x0 - side * 90, 700), (x0, 720)]
        smooth(ctx, pts + [(x0, 0)], tension=0.6)
        fill(ctx, linear(x0, 0, x0 - side * 150, 0, [(0, rgb("#b3316f")), (1, rgb("#ff6fae"))]))
        for k in range(4):
            ctx.move_to(x0 - side * (20 + k * 30), 0)
            ctx.curve_to(x0 - side * (10 + k * 26), 300, x0 - side * (k * 20), 500,
                         x0 - side * (5 + k * 18), 700)
            stroke(ctx, (1, 1, 1, 0.15), 6)
    ctx.rectangle(0, 0, w, 40)
    fill(ctx, rgb("#8a2457"))
    for k in range(16):
        circle(ctx, 24 + k * 48, 40, 12)
        fill(ctx, rgb("#8a2457"))
    # stage floor and a round rug under the model
    ctx.rectangle(0, 860, w, h - 860)
    fill(ctx, linear(0, 860, 0, h, [(0, rgb("#f7d9b5")), (1, rgb("#e8b98a"))]))
    for k in range(12):
        ctx.move_to(k * 70, 860)
        ctx.line_to(k * 70 - 60, h)
        stroke(ctx, (0.7, 0.45, 0.3, 0.3), 2)
    ellipse(ctx, 355, 985, 190, 34)
    fill_stroke(ctx, rgb("#ff9ccf"), rgb("#c2447e"), 3)
    ellipse(ctx, 355, 985, 150, 24)
    stroke(ctx, (1, 1, 1, 0.6), 3)
    # spotlight
    poly(ctx, [(300, 0), (410, 0), (560, 990), (150, 990)])
    fill(ctx, linear(0, 0, 0, 990, [(0, (1, 1, 0.9, 0.35)), (1, (1, 1, 0.9, 0.05))]))
    bokeh(cv, rnd, 16, (0, 0, w, h), 8, 24, [(1, 1, 1, 0.45)])
    for _ in range(14):
        x, y = rnd.uniform(0, w), rnd.uniform(0, 820)
        star(ctx, x, y, 8, 3.4)
        fill(ctx, (1, 1, 1, 0.6))
    return cv


def build(out):
    out.png("dressup_bg.png", background())
    out.png("dressup_model.png", model_canvas())
    for n in range(1, 9):
        out.png("dress_%d.png" % n, piece(SIZES["dress"], "dress", draw_dress, n))
        out.png("top_%d.png" % n, piece(SIZES["top"], "top", draw_top, n))
        out.png("pent_%d.png" % n, piece(SIZES["skirt"], "skirt", draw_bottom, n))
        out.png("tail_%d.png" % n, piece(SIZES["tail"], "tail", draw_tail, n))
        out.png("bag_%d.png" % n, piece(SIZES["bag"], "bag", draw_bag, n))
        out.png("dressUp_hair%d.png" % n, piece(SIZES["hair"], "hair", draw_hair, n))
        out.png("dress_thumb%d.png" % n, thumb("dress", n, 95))
        out.png("top_thumb%d.png" % n, thumb("top", n, 95))
        out.png("pent_thumb%d.png" % n, thumb("skirt", n, 95))
        out.png("tail_thumb%d.png" % n, thumb("tail", n, 85))
        out.png("bag_thumb%d.png" % n, thumb("bag", n, 85))
    for name, kind, n, colour in CATEGORY_ART:
        if kind == "hair":
            def draw(ctx, w, h, n=n):
                fit_piece(ctx, w, h, (110, 520, 330, 800), hair_head, n, 1.0)
        else:
            def draw(ctx, w, h, kind=kind, n=n):
                fit_piece(ctx, w, h, CAT_BOX[kind], {"dress": draw_dress, "top": draw_top,
                                                 "skirt": draw_bottom, "tail": draw_tail,
                                                 "bag": draw_bag}[kind], n)
        out.png(name, cat_button(draw, colour))
