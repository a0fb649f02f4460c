"""The makeup scene: background, the model, every face sprite and tool, the category buttons
and the thumbnails of the eight categories.

Face sprites are children of "makeup_model.png" at the model coordinates of layout.MAKEUP; each
is drawn with Canvas.place() in those coordinates, so what face.py draws at the eyes lands on
the eyes. Depends on face.py, hair.py, thumbs.py, layout.py, paint.py, style.py.
"""

import math

import face
import hair
import layout as L
from paint import (Canvas, alpha, bokeh, circle, darken, ellipse, fill, fill_stroke, heart,
                   lighten, linear, poly, radial, rgb, rounded_rect, seeded, smooth, star, strip,
                   stroke, text)
from style import GOLD, HOT, LINE, PINK, ROSE, SKIN, WHITE, card
from thumbs import fit, thumbnail

M = L.MAKEUP

BLUSH = ["#ff8fa3", "#ff6f91", "#ffa07a", "#e86fb0", "#ffb0c8", "#d9536b", "#ff9ed2", "#f08a5d"]
BLUSH_SHAPE = [0, 0, 0, 0, 1, 0, 2, 0]
LIPS = ["#ff5fa2", "#e0314f", "#ff7b6b", "#9c2a5c", "#d98e7e", "#8a4fd8", "#ff9ccf", "#ff8a2a"]
LIP_GLOSS = [0.55, 0.45, 0.5, 0.35, 0.4, 0.5, 0.8, 0.5]
NATURAL_LIPS = "#e69a90"
SHADOW = [("#b98cff", "#ffd1f0"), ("#6cc2ff", "#d6f0ff"), ("#5fd6b8", "#e0fff4"),
          ("#ff8fc1", "#ffe1ef"), ("#c78a4a", "#ffe0b8"), ("#7a5cff", "#ff9ed2"),
          ("#ffc542", "#fff3c4"), ("#5a4a6a", "#b9a6c9")]


def sprite(size, key, draw):
    cv = Canvas(*size)
    cv.place(M[key])
    draw(cv.ctx)
    return cv


# --- the model ------------------------------------------------------------------------------

def model():
    cv = Canvas(*L.MAKEUP_MODEL)
    cv.local()
    ctx = cv.ctx
    face.neck_and_shoulders(ctx)
    face.bust_top(ctx, "#ff9ccf")
    face.ears(ctx)
    face.head(ctx)
    face.brows(ctx)
    face.nose(ctx)
    # eye sockets under the eye sprites, and a faint mouth line under the lips
    for cx, cy, s in face.EYES:
        face.eye_path(cx=cx, cy=cy, s=s, ctx=ctx, w=face.EW + 6, h=face.EH + 6)
        fill(ctx, alpha(rgb("#e8a99a"), 0.5))
    return cv


# --- tools ----------------------------------------------------------------------------------

def blusher_brush():
    cv = Canvas(48, 140)
    ctx = cv.ctx
    # handle
    rounded_rect(ctx, 18, 60, 12, 76, 6)
    fill_stroke(ctx, linear(18, 0, 30, 0, [(0, rgb("#ff7eb6")), (1, rgb("#c2447e"))]), LINE, 2)
    rounded_rect(ctx, 15, 52, 18, 16, 4)
    fill_stroke(ctx, linear(15, 0, 33, 0, [(0, rgb("#fff2b0")), (1, rgb("#d9a21c"))]), LINE, 2)
    # bristles
    smooth(ctx, [(24, 4), (40, 18), (42, 40), (32, 56), (16, 56), (6, 40), (8, 18)])
    fill_stroke(ctx, linear(0, 4, 0, 56, [(0, rgb("#ffd0e2")), (1, rgb("#8a5a4a"))]), LINE, 2)
    return cv


def shadow_brush():
    cv = Canvas(28, 110)
    ctx = cv.ctx
    rounded_rect(ctx, 11, 30, 6, 78, 3)
    fill_stroke(ctx, rgb("#8a5cf0"), LINE, 1.8)
    ellipse(ctx, 14, 18, 10, 16)
    fill_stroke(ctx, linear(0, 2, 0, 34, [(0, rgb("#f6e6ff")), (1, rgb("#b993ff"))]), LINE, 2)
    return cv


def lash_wand():
    cv = Canvas(24, 104)
    ctx = cv.ctx
    rounded_rect(ctx, 6, 44, 12, 58, 5)
    fill_stroke(ctx, linear(6, 0, 18, 0, [(0, rgb("#ff7eb6")), (1, rgb("#b3316f"))]), LINE, 1.8)
    rounded_rect(ctx, 10.5, 8, 3, 40, 1.5)
    fill(ctx, rgb("#3a2a33"))
    for k in range(10):
        y = 6 + k * 3.4
        ctx.move_to(4, y)
        ctx.line_to(20, y)
    stroke(ctx, rgb("#1c1218"), 2)
    return cv


def lipstick(colour):
    cv = Canvas(40, 104)
    ctx = cv.ctx
    col = rgb(colour)
    poly(ctx, [(11, 40), (11, 20), (27, 6), (29, 40)])
    fill_stroke(ctx, linear(11, 0, 29, 0, [(0, lighten(col, 0.3)), (1, darken(col, 0.2))]),
                darken(col, 0.5), 2)
    rounded_rect(ctx, 8, 38, 24, 18, 3)
    fill_stroke(ctx, linear(8, 0, 32, 0, [(0, rgb("#fff2b0")), (1, rgb("#c99312"))]), LINE, 2)
    rounded_rect(ctx, 5, 54, 30, 48, 6)
    fill_stroke(ctx, linear(5, 0, 35, 0, [(0, rgb("#ffd6ea")), (0.5, rgb("#ff8fc1")),
                                          (1, rgb("#c2447e"))]), LINE, 2)
    rounded_rect(ctx, 9, 60, 6, 36, 3)
    fill(ctx, (1, 1, 1, 0.45))
    return cv


# --- category buttons -------------------------------------------------------------------------

def category_button(icon, colour):
    w, h = L.CATEGORY_BTN
    cv = Canvas(w, h)
    col = rgb(colour)
    card(cv, 8, 6, w - 16, h - 16, lighten(col, 0.75), lighten(col, 0.25), r=26, shade_dy=3,
         shade_blur=2.5)
    ctx = cv.ctx
    ctx.save()
    # icons that run long (the hairstyle's hair) end at the card's inner edge
    rounded_rect(ctx, 13, 11, w - 26, h - 26, 22)
    ctx.clip()
    icon(cv, w / 2, h / 2)
    ctx.restore()
    return cv


def icon_hair(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx, cy + 6)
    ctx.scale(0.2, -0.2)
    ctx.translate(-face.C, -520)
    face.head(ctx, cheeks=0.4)
    hair.draw(ctx, 1)
    ctx.restore()


def icon_eye(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(0.95, -0.95)
    ctx.translate(-(face.C - face.EDX), -face.EY)
    ellipse(ctx, face.C - face.EDX, face.EY, 56, 40)
    fill(ctx, alpha(SKIN, 1))
    face.eye_whites(ctx)
    face.lens(ctx, face.LENS_COLOURS[1])
    face.lashes(ctx, 2)
    ctx.restore()


def icon_blusher(cv, cx, cy):
    ctx = cv.ctx
    x, y = cx - 18, cy + 4
    circle(ctx, x, y, 40)
    fill_stroke(ctx, linear(0, y - 40, 0, y + 40, [(0, rgb("#ffe6f1")), (1, rgb("#d98cb3"))]),
                LINE, 2.5)
    circle(ctx, x, y, 30)
    fill(ctx, radial(x - 8, y - 8, 34, [(0, rgb("#ffc2d6")), (1, rgb("#ff6f91"))]))
    for k in range(3):
        ctx.move_to(x - 18 + k * 10, y + 14)
        ctx.line_to(x - 8 + k * 10, y - 14)
    stroke(ctx, (1, 1, 1, 0.35), 3)


def icon_lips(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(1.05, -1.05)
    ctx.translate(-M["lips"][0], -M["lips"][1])
    face.lips(ctx, "#ff3d8b", 0.6)
    ctx.restore()


def icon_lash(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx + 12, cy + 16)
    ctx.scale(0.95, -0.95)
    ctx.translate(-(face.C - face.EDX), -face.EY)
    ellipse(ctx, face.C - face.EDX, face.EY - 6, 52, 26)
    fill(ctx, SKIN)
    face.closed_eyes(ctx)
    face.lashes(ctx, 7)
    ctx.restore()


def icon_shadow(cv, cx, cy):
    ctx = cv.ctx
    x0, y0 = cx - 52, cy - 34
    rounded_rect(ctx, x0, y0, 86, 70, 12)
    fill_stroke(ctx, linear(0, y0, 0, y0 + 70, [(0, rgb("#ffffff")), (1, rgb("#e4d8f0"))]), LINE,
                2.5)
    cols = ["#b98cff", "#ff8fc1", "#6cc2ff", "#ffc542"]
    for k, c in enumerate(cols):
        x = x0 + 22 + (k % 2) * 42
        y = y0 + 18 + (k // 2) * 34
        circle(ctx, x, y, 14)
        fill_stroke(ctx, radial(x - 4, y - 4, 16, [(0, lighten(rgb(c), 0.5)), (1, rgb(c))]),
                    darken(rgb(c), 0.4), 1.5)


def icon_earring(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx, cy - 40)
    ctx.scale(1.3, -1.3)
    ctx.translate(-face.EARRING_LOBES[0][0], -face.EARRING_LOBES[0][1])
    ctx.rectangle(0, 200, 220, 400)
    ctx.clip()
    face.earring(ctx, 1)
    ctx.restore()


def icon_necklace(cv, cx, cy):
    ctx = cv.ctx
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(0.85, -0.85)
    ctx.translate(-face.PENDANT[0], -205)
    face.necklace(ctx, 2)
    ctx.restore()


CATEGORIES = [
    ("hair_btn_1.png", icon_hair, "#ff8fc1"),
    ("eye_btn_2.png", icon_eye, "#6cc2ff"),
    ("blusher_btn_4.png", icon_blusher, "#ff9ed2"),
    ("lip_btn_5.png", icon_lips, "#ff6f91"),
    ("lash_btn_6.png", icon_lash, "#b993ff"),
    ("shadow_btn_7.png", icon_shadow, "#5fd6b8"),
    ("earing_btn_8.png", icon_earring, "#ffc542"),
    ("neckalce_btn_9.png", icon_necklace, "#ff9f43"),
]


# --- thumbnails -----------------------------------------------------------------------------

def _mannequin(ctx, n):
    face.neck_and_shoulders(ctx, bottom=150)
    face.ears(ctx)
    face.head(ctx)
    face.brows(ctx)
    face.eye_whites(ctx)
    face.lens(ctx, face.LENS_COLOURS[0])
    face.lashes(ctx, 0)
    face.lips(ctx, NATURAL_LIPS, 0.4)
    hair.draw(ctx, n)


def hair_thumb(n, item_x=95):
    def draw(ctx, w, h):
        fit(ctx, w, h, 600, 760, (face.C, 420), 1.0)
        _mannequin(ctx, n)
    return thumbnail(200, draw, item_x)


def eye_closeup(ctx, w, h, extra, shadow_first=None):
    fit(ctx, w, h, 112, 90, (face.C - face.EDX, face.EY + 8), 1.0)
    ctx.rectangle(-1000, -1000, 3000, 3000)
    fill(ctx, SKIN)
    if shadow_first:
        shadow_first(ctx)
    face.eye_whites(ctx)
    extra(ctx)


def lens_thumb(n):
    def draw(ctx, w, h):
        eye_closeup(ctx, w, h, lambda c: (face.lens(c, face.LENS_COLOURS[n - 1], LENS_PATTERN[n - 1]),
                                          face.lashes(c, 0)))
    return thumbnail(200, draw)


def lash_thumb(n):
    def draw(ctx, w, h):
        eye_closeup(ctx, w, h, lambda c: (face.lens(c, face.LENS_COLOURS[0]), face.lashes(c, n - 1)))
    return thumbnail(150, draw)


def shadow_thumb(n):
    """An eyeshadow duo: the main colour and its lighter highlight in one round pan."""
    a, b = rgb(SHADOW[n - 1][0]), rgb(SHADOW[n - 1][1])

    def draw(ctx, w, h):
        r = min(w, h) * 0.42
        circle(ctx, 0, 0, r)
        fill_stroke(ctx, linear(0, r, 0, -r, [(0, rgb("#ffffff")), (1, rgb("#cfc3dc"))]), LINE, 2.5)
        ctx.save()
        circle(ctx, 0, 0, r * 0.8)
        ctx.clip()
        ctx.rectangle(-r, -r, 2 * r, 2 * r)
        fill(ctx, radial(-r * 0.3, r * 0.3, r * 1.4, [(0, lighten(a, 0.35)), (1, a)]))
        poly(ctx, [(-r, -r * 0.2), (r, r * 0.6), (r, -r), (-r, -r)])
        fill(ctx, radial(r * 0.3, -r * 0.4, r, [(0, lighten(b, 0.3)), (1, b)]))
        rnd = seeded("shadow%d" % n)
        for _ in range(14):
            circle(ctx, rnd.uniform(-r, r), rnd.uniform(-r, r), 1.6)
            fill(ctx, (1, 1, 1, 0.8))
        ctx.restore()
        ellipse(ctx, -r * 0.3, r * 0.45, r * 0.35, r * 0.14, -0.4)
        fill(ctx, (1, 1, 1, 0.35))
    return thumbnail(150, draw)


def blusher_thumb(n):
    col = rgb(BLUSH[n - 1])

    def draw(ctx, w, h):
        r = min(w, h) * 0.42
        circle(ctx, 0, 0, r)
        fill_stroke(ctx, linear(0, r, 0, -r, [(0, rgb("#fff4f8")), (1, rgb("#d9b3c6"))]), LINE, 2.5)
        circle(ctx, 0, 0, r * 0.78)
        fill(ctx, radial(-r * 0.2, r * 0.2, r, [(0, lighten(col, 0.45)), (1, col)]))
        if BLUSH_SHAPE[n - 1] == 1:
            heart(ctx, 0, -2, r * 0.4, up=1)
            fill(ctx, (1, 1, 1, 0.35))
        for k in range(3):
            ctx.move_to(-r * 0.4 + k * r * 0.3, -r * 0.45)
            ctx.line_to(-r * 0.1 + k * r * 0.3, r * 0.45)
        stroke(ctx, (1, 1, 1, 0.3), 3)
    return thumbnail(150, draw)


def lip_thumb(n):
    def draw(ctx, w, h):
        ctx.save()
        ctx.translate(-16, 0)
        ctx.scale(0.62, 0.62)
        ctx.translate(-20, -52)
        # a lipstick standing in the card
        ctx.save()
        ctx.translate(0, 104)
        ctx.scale(1, -1)
        from paint import Canvas as _C  # noqa: F401
        _lipstick_path(ctx, LIPS[n - 1])
        ctx.restore()
        ctx.restore()
        ctx.save()
        ctx.translate(18, -2)
        ctx.scale(0.62, 0.62)
        ctx.translate(-M["lips"][0], -M["lips"][1])
        face.lips(ctx, LIPS[n - 1], LIP_GLOSS[n - 1])
        ctx.restore()
    return thumbnail(150, draw)


def _lipstick_path(ctx, colour):
    col = rgb(colour)
    poly(ctx, [(11, 40), (11, 20), (27, 6), (29, 40)])
    fill_stroke(ctx, linear(11, 0, 29, 0, [(0, lighten(col, 0.3)), (1, darken(col, 0.2))]),
                darken(col, 0.5), 2)
    rounded_rect(ctx, 8, 38, 24, 18, 3)
    fill_stroke(ctx, rgb("#e8b422"), LINE, 2)
    rounded_rect(ctx, 5, 54, 30, 48, 6)
    fill_stroke(ctx, rgb("#ff8fc1"), LINE, 2)


def earring_thumb(n):
    def draw(ctx, w, h):
        lx, ly = face.EARRING_LOBES[0]
        fit(ctx, w, h, 90, 110, (lx, ly - 40), 1.0)
        ctx.rectangle(lx - 60, ly - 200, 120, 400)
        ctx.clip()
        face.earring(ctx, n)
    return thumbnail(150, draw)


def necklace_thumb(n):
    def draw(ctx, w, h):
        fit(ctx, w, h, 130, 140, (face.PENDANT[0], 205), 1.0)
        # a velvet bust to hang it on
        right = [(face.C, 320), (face.C + 46, 318), (face.C + 50, 250), (face.C + 90, 210),
                 (face.C + 170, 170), (face.C + 190, 60)]
        smooth(ctx, right + [(2 * face.C - x, y) for (x, y) in reversed(right[1:])], tension=0.8)
        fill(ctx, linear(0, 320, 0, 60, [(0, rgb("#7a5290")), (1, rgb("#4a2d5c"))]))
        face.necklace(ctx, n)
    return thumbnail(150, draw)


LENS_PATTERN = [0, 0, 0, 1, 2, 0, 1, 0]


# --- background ------------------------------------------------------------------------------

def background():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#ffd6ea")), (1, rgb("#f6b6d8"))]))
    # wallpaper stripes
    for x in range(0, w, 64):
        ctx.rectangle(x, 0, 32, h)
        fill(ctx, (1, 1, 1, 0.18))
    rnd = seeded("makeup_bg")
    for _ in range(40):
        x, y = rnd.uniform(0, w), rnd.uniform(0, 640)
        heart(ctx, x, y, rnd.uniform(5, 10))
        fill(ctx, (1, 1, 1, 0.35))
    # the vanity mirror behind the model
    mx, my, mw, mh = 60, 150, 540, 640
    rounded_rect(ctx, mx - 18, my - 18, mw + 36, mh + 36, 280)
    fill_stroke(ctx, linear(0, my, 0, my + mh, [(0, rgb("#fff0c2")), (1, rgb("#e0a93a"))]), LINE, 4)
    rounded_rect(ctx, mx, my, mw, mh, 262)
    fill(ctx, linear(mx, my, mx + mw, my + mh, [(0, rgb("#eaf6ff")), (0.5, rgb("#c9e4f7")),
                                                 (1, rgb("#f3e6ff"))]))
    for k in range(3):
        poly(ctx, [(mx + 90 + k * 60, my + 40), (mx + 150 + k * 60, my + 40),
                   (mx + 20 + k * 60, my + 400), (mx - 40 + k * 60, my + 400)])
        fill(ctx, (1, 1, 1, 0.25))
    # bulbs around the mirror
    for k in range(11):
        a = math.pi * (1.0 + k / 10.0)
        bx = mx + mw / 2 + (mw / 2 + 18) * math.cos(a)
        by = my + 262 + (262 + 18) * math.sin(a)
        circle(ctx, bx, by, 22)
        fill(ctx, radial(bx, by, 22, [(0, (1, 1, 0.9, 0.9)), (1, (1, 1, 0.8, 0))]))
        circle(ctx, bx, by, 10)
        fill_stroke(ctx, rgb("#fffbe6"), darken(GOLD, 0.4), 2)
    for side in (-1, 1):
        bx = mx - 40 if side < 0 else mx + mw + 40
        for k in range(4):
            by = my + 330 + k * 80
            circle(ctx, bx, by, 20)
            fill(ctx, radial(bx, by, 20, [(0, (1, 1, 0.9, 0.9)), (1, (1, 1, 0.8, 0))]))
            circle(ctx, bx, by, 9)
            fill_stroke(ctx, rgb("#fffbe6"), darken(GOLD, 0.4), 2)
    # shelf with bottles on the right
    ctx.rectangle(610, 330, 158, 16)
    fill_stroke(ctx, rgb("#f7d7a8"), LINE, 3)
    for k, (c, hh) in enumerate([("#ff8fc1", 70), ("#b993ff", 50), ("#5fd6b8", 62)]):
        x = 628 + k * 46
        rounded_rect(ctx, x, 330 - hh, 32, hh, 8)
        fill_stroke(ctx, rgb(c), LINE, 2.5)
        rounded_rect(ctx, x + 9, 330 - hh - 14, 14, 16, 3)
        fill_stroke(ctx, rgb("#fff2b0"), LINE, 2)
    bokeh(cv, rnd, 14, (0, 0, w, h), 10, 30, [(1, 1, 1, 0.35), (1, 0.9, 0.95, 0.3)])
    return cv


def build(out):
    out.png("makeup_bg.png", background())
    out.png("makeup_model.png", model())
    out.png("white_eyes.png", sprite((300, 72), "white_eyes", face.eye_whites))
    for n in range(1, 9):
        out.png("lens_%d.png" % n, sprite((300, 72), "lens", lambda c, n=n: face.lens(
            c, face.LENS_COLOURS[n - 1], LENS_PATTERN[n - 1])))
        out.png("lash_%d.png" % n, sprite((360, 100), "lash", lambda c, n=n: face.lashes(c, n - 1)))
        a, b = SHADOW[n - 1]
        out.png("shadow_%d.png" % n, sprite((340, 120), "shadow",
                                             lambda c, a=a, b=b: face.eye_shadow(c, a, b)))
        out.png("blusher_%d.png" % n, sprite((340, 120), "blusher", lambda c, n=n: face.blush(
            c, BLUSH[n - 1], BLUSH_SHAPE[n - 1])))
        out.png("lips_%d.png" % n, sprite((120, 64), "lips", lambda c, n=n: face.lips(
            c, LIPS[n - 1], LIP_GLOSS[n - 1])))
        out.png("lip_btn_color%d.png" % n, lipstick(LIPS[n - 1]))
        out.png("hair_%d.png" % n, sprite((700, 1040), "hair", lambda c, n=n: hair.draw(c, n)))
        out.png("hair_thumb%d.png" % n, hair_thumb(n))
        out.png("lens_thumb%d.png" % n, lens_thumb(n))
        out.png("lash_thumb%d.png" % n, lash_thumb(n))
        out.png("shadow_thumb_%d.png" % n, shadow_thumb(n))
        out.png("blusher_thumb%d.png" % n, blusher_thumb(n))
        out.png("lip_thumb%d.png" % n, lip_thumb(n))
    for n in range(1, 8):
        out.png("earing_%d.png" % n, sprite((440, 150), "earring", lambda c, n=n: face.earring(c, n)))
        out.png("necklace_%d.png" % n, sprite((240, 156), "necklace",
                                               lambda c, n=n: face.necklace(c, n)))
        out.png("earing_thumb%d.png" % n, earring_thumb(n))
        out.png("necklace_thumb%d.png" % n, necklace_thumb(n))
    out.png("makeup_lips.png", sprite((120, 64), "lips", lambda c: face.lips(c, NATURAL_LIPS, 0.35)))
    out.png("makeup_liner.png", sprite((330, 76), "liner", face.liner))
    out.png("blusher_btn_4_1.png", blusher_brush())
    out.png("shadow_btn_7_1.png", shadow_brush())
    out.png("lash_btn_6_1.png", lash_wand())
    for name, icon, colour in CATEGORIES:
        out.png(name, category_button(icon, colour))
