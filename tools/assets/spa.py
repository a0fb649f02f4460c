"""The spa scene: the face close-up with its problems, the treatment layers, the tray of tools,
the clock, and the table that the makeup scene shares.

Face sprites are children of the spa layer at the design positions of layout.py; the face is
the makeup face (face.py) moved by SPA_SHIFT, so the eyes fall on the cucumber targets at
(276, 507) and (467, 502), the brows under the stray hairs and the cheeks under the pimples of
both layouts. Tools that work through the probe have their working tip where the probe sits
relative to the finger. Depends on face.py, layout.py, paint.py, style.py.
"""

import math

import cairo

import face
import layout as L
from face import C
from paint import (Canvas, alpha, bokeh, circle, darken, ellipse, fill, fill_stroke, heart,
                   lighten, linear, poly, radial, rgb, rounded_rect, seeded, shadow, smooth, soft,
                   star, strip, stroke, text)
from style import GOLD, LINE, MINT, PINK, SKIN, SKIN_LINE, SKY, WHITE

SPA_SHIFT = (74.5, 2.5)      # face coordinates -> spa layer coordinates
T = L.SPA_TRAY


def on_face(size, pos):
    """A canvas placed at pos in the spa layer, drawing in face coordinates."""
    cv = Canvas(*size)
    cv.place(pos)
    cv.ctx.translate(*SPA_SHIFT)
    cv._world = cv.ctx.get_matrix()
    return cv


def face_clip(ctx, inset=0):
    ctx.save()
    ctx.translate(C, 490)
    s = 1 - inset / 200.0
    ctx.scale(s, s)
    ctx.translate(-C, -490)
    face.face_path(ctx)
    ctx.restore()


# --- the face and its layers ----------------------------------------------------------------

HAIR = rgb("#6b3e26")


def spa_model():
    cv = on_face(L.SPA_MODEL, L.SPA_MODEL_POS)
    ctx = cv.ctx
    # long hair behind the head and shoulders
    smooth(ctx, [(C - 230, 120), (C - 250, 400), (C - 215, 640), (C, 760), (C + 215, 640),
                 (C + 250, 400), (C + 230, 120), (C + 150, 200), (C - 150, 200)], tension=0.8)
    fill(ctx, linear(0, 760, 0, 120, [(0, lighten(HAIR, 0.15)), (1, darken(HAIR, 0.2))]),
         preserve=True)
    stroke(ctx, darken(HAIR, 0.5), 3)
    face.neck_and_shoulders(ctx, bottom=-10)
    robe(ctx)
    face.ears(ctx)
    face.head(ctx, cheeks=0.18)
    face.brows(ctx, rgb("#4e3226"))
    face.nose(ctx)
    face.eye_whites(ctx)
    face.lens(ctx, "#6b4a2b")
    face.lashes(ctx, 0)
    face.lips(ctx, "#e69a90", 0.35)
    return cv


def robe(ctx):
    for s in (-1, 1):
        pts = [(C + s * 60, -20), (C + s * 40, 120), (C + s * 150, 200), (C + s * 250, 160),
               (C + s * 300, 60), (C + s * 310, -20)]
        smooth(ctx, pts, tension=0.7)
        fill_stroke(ctx, linear(0, 200, 0, -20, [(0, WHITE), (1, rgb("#e9eef7"))]),
                    rgb("#9aa6bf"), 3)
        for k in range(4):
            ctx.move_to(C + s * (120 + k * 40), 175 - k * 8)
            ctx.curve_to(C + s * (130 + k * 40), 120, C + s * (120 + k * 40), 60,
                         C + s * (135 + k * 40), 0)
            stroke(ctx, alpha(rgb("#b9c3d8"), 0.7), 2)
    # the collar fold
    for s in (-1, 1):
        smooth(ctx, strip([(C + s * 40, 120), (C + s * 95, 175), (C + s * 160, 198)], [18, 26, 14]))
        fill_stroke(ctx, rgb("#f4f7fc"), rgb("#9aa6bf"), 2)


def closed_eyes():
    cv = on_face((340, 84), L.SPA_CLOSED_EYES)
    face.closed_eyes(cv.ctx)
    return cv


def dark_circles():
    cv = on_face((330, 70), L.SPA_DARK_CIRCLES)
    ctx = cv.ctx
    for cx, cy, s in face.EYES:
        ctx.save()
        ctx.translate(cx + s * 4, 474)
        ctx.scale(1, 0.42)
        circle(ctx, 0, 0, 50)
        ctx.set_source(radial(0, -6, 52, [(0, (0.42, 0.25, 0.4, 0.55)), (0.6, (0.42, 0.25, 0.4, 0.3)),
                                          (1, (0.42, 0.25, 0.4, 0))]))
        ctx.fill()
        ctx.restore()
    return cv


def acne():
    cv = Canvas(30, 30)
    ctx = cv.ctx
    circle(ctx, 15, 15, 13)
    fill(ctx, radial(15, 15, 13, [(0, rgb("#e8505f")), (0.6, rgb("#f07a7e", 0.8)),
                                  (1, rgb("#f7a3a0", 0))]))
    circle(ctx, 15, 15, 6)
    fill(ctx, radial(13, 13, 7, [(0, rgb("#fffbe8")), (1, rgb("#f1c7a0"))]))
    circle(ctx, 13, 12, 2)
    fill(ctx, (1, 1, 1, 0.9))
    return cv


BROW_TILTS = [-28, 20, -12, 30, -35]


def stray_hair(tilt, mirror):
    """A curled hair turned by tilt degrees; the steeper ones are drawn shorter so the hair
    stays inside its 18 x 36 image (its box is what the tweezers test against)."""
    for k in range(20):
        length = 1 - 0.04 * k
        cv = Canvas(18, 36)
        ctx = cv.ctx
        ctx.translate(9, 18)
        ctx.rotate(math.radians(tilt * (-1 if mirror else 1)))
        ctx.move_to(0, 15 * length)
        ctx.curve_to(-3 * length, 6 * length, 4 * length, -4 * length, length, -15 * length)
        stroke(ctx, rgb("#3a2418"), 2.6)
        if border_clear(cv):
            break
    return cv


def border_clear(cv, limit=8):
    a = cv.to_pil().getchannel("A")
    w, h = a.size
    edge = ([(x, 0) for x in range(w)] + [(x, h - 1) for x in range(w)] +
            [(0, y) for y in range(h)] + [(w - 1, y) for y in range(h)])
    return all(a.getpixel(p) <= limit for p in edge)


def blemishes():
    cv = on_face((380, 300), L.SPA_BLEMISH)
    ctx = cv.ctx
    ctx.save()
    face_clip(ctx, 6)
    ctx.clip()
    rnd = seeded("durt_1")
    spots = [(C - 110, 420, 46), (C + 110, 420, 46), (C, 440, 24), (C, 318, 30)]
    for x, y, r in spots:
        ctx.save()
        ctx.translate(x, y)
        ctx.scale(1, 0.75)
        circle(ctx, 0, 0, r)
        ctx.set_source(radial(0, 0, r, [(0, (0.93, 0.42, 0.42, 0.45)), (1, (0.93, 0.42, 0.42, 0))]))
        ctx.fill()
        ctx.restore()
        for _ in range(7):
            a, d = rnd.uniform(0, 6.28), rnd.uniform(0, r * 0.8)
            px, py = x + d * math.cos(a), y + d * math.sin(a) * 0.7
            circle(ctx, px, py, rnd.uniform(2.5, 5))
            fill(ctx, (0.85, 0.35, 0.35, 0.55))
    ctx.restore()
    return cv


def dirt():
    cv = on_face((400, 440), L.SPA_DIRT)
    ctx = cv.ctx
    rnd = seeded("dirt_mask")
    blotches = []
    for _ in range(30):
        x = rnd.uniform(C - 165, C + 165)
        y = rnd.uniform(300, 690)
        # keep the eyes clean enough to read
        if abs(y - face.EY) < 40 and min(abs(x - (C - 95)), abs(x - (C + 95))) < 64:
            continue
        blotches.append((x, y, rnd.uniform(18, 40), rnd.uniform(0.3, 0.5)))

    def smudges(c):
        for x, y, r, a in blotches:
            ellipse(c, x, y, r, r * 0.75, rnd.uniform(0, 3))
            fill(c, (0.47, 0.34, 0.22, a))
    soft(cv, smudges, 9)
    for _ in range(90):
        x, y = rnd.uniform(C - 165, C + 165), rnd.uniform(300, 690)
        if abs(y - face.EY) < 30 and min(abs(x - (C - 95)), abs(x - (C + 95))) < 50:
            continue
        circle(ctx, x, y, rnd.uniform(1.2, 3))
        fill(ctx, (0.36, 0.25, 0.17, 0.55))
    # nothing outside the face
    ctx.save()
    ctx.set_operator(cairo.OPERATOR_DEST_IN)
    face_clip(ctx, 2)
    fill(ctx, (0, 0, 0, 1))
    ctx.restore()
    return cv


def foam():
    cv = on_face((420, 470), L.SPA_SOAP)
    ctx = cv.ctx
    rnd = seeded("soap_mask")

    def body(c):
        face_clip(c, -4)
    ctx.save()
    body(ctx)
    fill(ctx, (1, 1, 1, 0.82))
    ctx.restore()
    # eye holes so the foam sits around the eyes
    ctx.save()
    ctx.set_operator(0)  # CLEAR
    for cx, cy, s in face.EYES:
        ellipse(ctx, cx, cy + 2, 52, 30)
        ctx.fill()
    ctx.restore()
    for _ in range(120):
        a = rnd.uniform(0, 2 * math.pi)
        d = rnd.uniform(0.2, 1.0)
        x = C + math.cos(a) * 172 * d
        y = 490 + math.sin(a) * 205 * d
        if min(math.hypot(x - (C - 95), (y - face.EY) * 1.6),
               math.hypot(x - (C + 95), (y - face.EY) * 1.6)) < 62:
            continue
        r = rnd.uniform(6, 18)
        circle(ctx, x, y, r)
        fill(ctx, radial(x - r * 0.3, y + r * 0.3, r, [(0, (1, 1, 1, 0.95)), (0.8, (0.9, 0.96, 1, 0.9)),
                                                   (1, (0.7, 0.82, 0.95, 0.9))]))
        circle(ctx, x - r * 0.35, y + r * 0.35, r * 0.25)
        fill(ctx, (1, 1, 1, 1))
    return cv


def face_mask():
    cv = on_face((400, 480), L.SPA_FACE_MASK)
    ctx = cv.ctx
    face_clip(ctx, 8)
    fill(ctx, linear(0, 700, 0, 300, [(0, rgb("#ffb7d5")), (1, rgb("#f78fbd"))]))
    ctx.save()
    ctx.set_operator(0)
    for cx, cy, s in face.EYES:
        ellipse(ctx, cx, cy + 2, 56, 34)
        ctx.fill()
    face.lips_path(ctx, w=110, h=54)
    ctx.fill()
    ctx.restore()
    rnd = seeded("pink_mask1")
    for _ in range(60):
        x, y = rnd.uniform(C - 150, C + 150), rnd.uniform(320, 680)
        circle(ctx, x, y, rnd.uniform(1.5, 3))
        fill(ctx, (1, 1, 1, 0.35))
    ctx.save()
    face_clip(ctx, 8)
    ctx.clip()
    for cx, cy, s in face.EYES:
        ellipse(ctx, cx, cy + 2, 56, 34)
        stroke(ctx, alpha(rgb("#e0649c"), 0.6), 4)
    ctx.restore()
    return cv


def towel():
    cv = Canvas(600, 460)
    cv.place(L.SPA_TOWEL)
    ctx = cv.ctx
    # layer coordinates from here on
    base = rgb("#fdfbff")
    line = rgb("#b8a6cc")
    side_l = [(208, 640), (175, 560), (150, 470), (120, 440), (100, 520), (110, 660), (160, 720)]
    side_r = [(2 * 372 - x, y) for (x, y) in side_l]
    for pts in (side_l, side_r):
        smooth(ctx, pts, tension=0.8)
        fill_stroke(ctx, linear(0, 720, 0, 440, [(0, base), (1, rgb("#e4dbef"))]), line, 3)
    band = [(200, 610), (260, 650), (372, 676), (484, 650), (544, 610), (600, 660), (620, 740),
            (560, 816), (460, 840), (372, 842), (284, 840), (184, 816), (124, 740), (144, 660)]
    smooth(ctx, band, tension=0.85)
    fill(ctx, linear(0, 848, 0, 610, [(0, WHITE), (1, rgb("#ece3f6"))]), preserve=True)
    stroke(ctx, line, 3)
    # the twist on top; band and twist end a few pixels below the image's top edge (848)
    smooth(ctx, [(290, 778), (372, 836), (470, 796), (430, 758), (372, 768), (320, 744)],
           tension=0.9)
    fill_stroke(ctx, linear(0, 836, 0, 744, [(0, WHITE), (1, rgb("#e8def4"))]), line, 3)
    for k in range(5):
        x = 200 + k * 86
        ctx.move_to(x, 700 - abs(k - 2) * 10)
        ctx.curve_to(x + 20, 740, x + 30, 780, x + 60, 800 - abs(k - 2) * 8)
        stroke(ctx, alpha(line, 0.55), 2.5)
    # terry-cloth texture
    rnd = seeded("head_towel")
    ctx.save()
    smooth(ctx, band, tension=0.85)
    ctx.clip()
    for _ in range(260):
        x, y = rnd.uniform(120, 624), rnd.uniform(600, 848)
        circle(ctx, x, y, 1.6)
        fill(ctx, (0.75, 0.7, 0.85, 0.35))
    ctx.restore()
    # a little pink stripe
    smooth(ctx, strip([(214, 636), (290, 668), (372, 684), (454, 668), (530, 636)], 8),
           tension=0.9)
    fill(ctx, alpha(rgb("#ff9ccf"), 0.8))
    return cv


def target():
    cv = Canvas(80, 60)
    ctx = cv.ctx
    ellipse(ctx, 40, 30, 36, 26)
    ctx.set_dash([6, 4])
    stroke(ctx, (1, 0.3, 0.6, 0.5), 2)
    return cv


def probe():
    cv = Canvas(20, 20)
    circle(cv.ctx, 10, 10, 9)
    fill(cv.ctx, (0, 0, 0, 1))
    return cv


# --- tray ----------------------------------------------------------------------------------

def table():
    w, h = L.TABLE
    cv = Canvas(w, h)
    ctx = cv.ctx
    top = 40
    shadow(cv, lambda c: c.rectangle(0, top, w, h - top), dy=-6, radius=6,
           colour=(0.3, 0.1, 0.2, 0.35))
    ctx.rectangle(0, top, w, h - top)
    fill(ctx, linear(0, top, 0, h, [(0, rgb("#fff7fb")), (0.12, rgb("#f5e1ec")),
                                     (1, rgb("#e2c3d6"))]))
    rnd = seeded("table")
    for _ in range(9):
        y = rnd.uniform(top + 20, h)
        ctx.move_to(0, y)
        for x in range(0, w + 40, 40):
            ctx.line_to(x, y + rnd.uniform(-6, 6))
        stroke(ctx, (0.85, 0.7, 0.8, 0.4), rnd.uniform(1, 3))
    rounded_rect(ctx, -10, top - 8, w + 20, 22, 10)
    fill_stroke(ctx, linear(0, top - 8, 0, top + 14, [(0, WHITE), (1, rgb("#f0d2e2"))]),
                rgb("#c49ab4"), 2.5)
    ctx.rectangle(0, top + 14, w, 4)
    fill(ctx, (0.75, 0.55, 0.68, 0.5))
    return cv


def soap():
    cv = Canvas(110, 64)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 55, 42, 44, 12), dy=3, radius=3)
    rounded_rect(ctx, 8, 14, 94, 40, 18)
    fill_stroke(ctx, linear(0, 14, 0, 54, [(0, rgb("#d9f7ef")), (1, MINT)]), LINE, 2.5)
    rounded_rect(ctx, 18, 18, 74, 18, 9)
    fill(ctx, (1, 1, 1, 0.45))
    for x, y, r in ((30, 12, 7), (44, 8, 5), (80, 11, 6), (68, 6, 4)):
        circle(ctx, x, y, r)
        fill_stroke(ctx, (1, 1, 1, 0.8), alpha(SKY, 0.8), 1.5)
    return cv


def soap_applier():
    cv = Canvas(96, 84)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 48, 70, 38, 7), dy=1, radius=3)
    # a round bath pouf
    for k in range(9):
        a = k * 2 * math.pi / 9
        circle(ctx, 48 + 22 * math.cos(a), 40 + 17 * math.sin(a), 20)
        fill_stroke(ctx, radial(48, 34, 46, [(0, rgb("#ffe3f0")), (1, PINK)]), darken(PINK, 0.4),
                    2)
    circle(ctx, 48, 40, 20)
    fill(ctx, radial(44, 34, 22, [(0, rgb("#fff2f8")), (1, rgb("#ff9ccf"))]))
    for k in range(9):
        a = k * 2 * math.pi / 9 + 0.3
        ctx.new_sub_path()
        ctx.arc(48 + 25 * math.cos(a), 40 + 19 * math.sin(a), 8.5, a - 1, a + 1)
        stroke(ctx, (1, 1, 1, 0.6), 2)
    return cv


def soft_disc(w, h, strength=1.0):
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.save()
    ctx.translate(w / 2, h / 2)
    ctx.scale(1, h / w)
    circle(ctx, 0, 0, w / 2)
    ctx.set_source(radial(0, 0, w / 2, [(0, (1, 1, 1, strength)), (0.55, (1, 1, 1, strength * 0.9)),
                                        (1, (1, 1, 1, 0))]))
    ctx.fill()
    ctx.restore()
    return cv


def shower(back):
    """A hand shower: round head whose spray leaves at (85, 150) in the sprite's coordinates,
    handle down to the right, hose. The held picture shows the wet nozzle plate."""
    cv = Canvas(170, 210)
    cv.local()
    ctx = cv.ctx
    hx, hy = L.SHOWER_SPRAY
    steel = linear(0, hy + 40, 0, 0, [(0, rgb("#ffffff")), (1, rgb("#aab6cc"))])
    # hose from the handle's end
    ctx.move_to(140, 62)
    ctx.curve_to(158, 42, 150, 20, 130, 10)
    stroke(ctx, rgb("#7f8aa3"), 11, preserve=True)
    stroke(ctx, rgb("#dfe6f2"), 6)
    # handle
    smooth(ctx, strip([(hx + 22, hy - 22), (118, 92), (142, 64)], [24, 20, 18]), tension=0.8)
    fill_stroke(ctx, steel, rgb("#6f7a94"), 2.5)
    rounded_rect(ctx, 132, 52, 20, 18, 5)
    fill_stroke(ctx, rgb("#ff9ccf"), LINE, 2)
    # head: rim, then the nozzle plate facing the face
    circle(ctx, hx, hy + 6, 40)
    fill_stroke(ctx, steel, rgb("#6f7a94"), 3)
    circle(ctx, hx, hy + 6, 31)
    fill(ctx, rgb("#d8ecfb") if back else rgb("#eef2f8"))
    for ring, count in ((0, 1), (11, 6), (22, 12)):
        for k in range(count):
            a = k * 2 * math.pi / count
            circle(ctx, hx + ring * math.cos(a), hy + 6 + ring * math.sin(a), 2.4)
            fill(ctx, rgb("#4a7bbf") if back else rgb("#8a96ad"))
    ellipse(ctx, hx - 12, hy + 24, 14, 6, -0.5)
    fill(ctx, (1, 1, 1, 0.6))
    if not back:
        cv.pixels()
        shadow(cv, lambda c: ellipse(c, 110, 196, 50, 6), dy=0, radius=3)
    return cv


def mask_pot():
    cv = Canvas(110, 90)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 55, 79, 46, 5), dy=0, radius=3)
    rounded_rect(ctx, 10, 34, 90, 48, 14)
    fill_stroke(ctx, linear(10, 0, 100, 0, [(0, rgb("#ffffff")), (1, rgb("#d7d9ee"))]), LINE, 2.5)
    ellipse(ctx, 55, 34, 45, 13)
    fill_stroke(ctx, rgb("#ff9ccf"), LINE, 2.5)
    ellipse(ctx, 55, 33, 36, 8)
    fill(ctx, radial(50, 30, 36, [(0, rgb("#ffd6ea")), (1, rgb("#ff7eb6"))]))
    text(cv, "MASK", 55, 60, 14, rgb("#ff6fae"))
    return cv


def mask_applier():
    cv = Canvas(50, 150)
    ctx = cv.ctx
    rounded_rect(ctx, 19, 50, 12, 96, 6)
    fill_stroke(ctx, linear(19, 0, 31, 0, [(0, rgb("#fff2b0")), (1, rgb("#d9a21c"))]), LINE, 2)
    smooth(ctx, [(25, 4), (42, 16), (40, 50), (25, 58), (10, 50), (8, 16)])
    fill_stroke(ctx, linear(0, 4, 0, 58, [(0, rgb("#ffb7d5")), (1, rgb("#f078ae"))]), LINE, 2)
    ellipse(ctx, 20, 22, 5, 12)
    fill(ctx, (1, 1, 1, 0.5))
    return cv


def plate():
    cv = Canvas(220, 80)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 110, 43, 100, 28), dy=3, radius=3)
    ellipse(ctx, 110, 40, 100, 30)
    fill_stroke(ctx, linear(0, 10, 0, 70, [(0, WHITE), (1, rgb("#d8e6f5"))]), rgb("#6f7a94"), 3)
    ellipse(ctx, 110, 40, 77, 20)
    fill_stroke(ctx, rgb("#f2f7fd"), alpha(rgb("#9aa6bf"), 0.6), 2)
    return cv


def cucumber():
    cv = Canvas(96, 96)
    ctx = cv.ctx
    c = 48
    circle(ctx, c, c, 44)
    fill_stroke(ctx, rgb("#3f9a45"), darken(rgb("#3f9a45"), 0.4), 3)
    circle(ctx, c, c, 37)
    fill(ctx, radial(c - 6, c - 6, 40, [(0, rgb("#f2ffd8")), (1, rgb("#b7e27a"))]))
    for k in range(3):
        a = k * 2 * math.pi / 3 - math.pi / 2
        ellipse(ctx, c + 15 * math.cos(a), c + 15 * math.sin(a), 10, 6, a)
        fill(ctx, rgb("#e9f7c4"))
        for d in (-4, 4):
            circle(ctx, c + 15 * math.cos(a) + d * math.cos(a + 1.57) * 0.6,
                   c + 15 * math.sin(a) + d * math.sin(a + 1.57) * 0.6, 2.2)
            fill(ctx, rgb("#fffbe6"))
    circle(ctx, c - 14, c - 16, 7)
    fill(ctx, (1, 1, 1, 0.4))
    return cv


def tool_on_axis(w, h, tip, draw):
    """A tool drawn along the line from its tip to its handle end, in pixel coordinates."""
    cv = Canvas(w, h)
    draw(cv, tip)
    return cv


ACNE_SIZE = (200, 80)
TWEEZER_SIZE = (160, 70)


def tip_pixel(size, probe):
    """Pixel of the working tip: the probe offset seen from the sprite's centre, turned back by
    the tool's angle while held (the engine turns clockwise for positive angles)."""
    dx, dy, angle = probe
    a = math.radians(angle)
    ux = dx * math.cos(a) - dy * math.sin(a)
    uy = dx * math.sin(a) + dy * math.cos(a)
    return size[0] / 2 + ux, size[1] / 2 - uy


def acne_remover(held):
    w, h = ACNE_SIZE
    tx, ty = tip_pixel(ACNE_SIZE, L.ACNE_PROBE)
    cv = Canvas(w, h)
    ctx = cv.ctx
    ex, ey = w - 12, h - 14
    if not held:
        shadow(cv, lambda c: (c.move_to(tx + 8, ty + 8), c.line_to(ex, ey + 4)), dy=0, radius=3)
        ctx.move_to(tx + 10, ty + 14)
        ctx.line_to(ex - 4, ey + 6)
        stroke(ctx, (0.3, 0.1, 0.2, 0.25), 12)
    # steel shaft from the loop to the handle
    ctx.move_to(tx + 4, ty + 2)
    ctx.line_to(ex - 50, ey - 14)
    stroke(ctx, rgb("#6f7a94"), 7, preserve=True)
    stroke(ctx, rgb("#e4e9f3"), 4)
    # the loop at the tip
    circle(ctx, tx, ty, 5)   # the tip sits 9 px from the left edge: the loop just fits
    stroke(ctx, rgb("#6f7a94"), 4.5, preserve=True)
    stroke(ctx, rgb("#eef2f8"), 2.2)
    # handle
    ctx.move_to(ex - 54, ey - 15)
    ctx.line_to(ex, ey)
    stroke(ctx, LINE, 18, preserve=True)
    ctx.move_to(ex - 54, ey - 15)
    ctx.line_to(ex, ey)
    stroke(ctx, linear(0, ey - 20, 0, ey + 6, [(0, rgb("#ffb3d6")), (1, rgb("#e0418f"))]), 13)
    return cv


def tweezers(held, closed=False):
    w, h = TWEEZER_SIZE
    tx, ty = tip_pixel(TWEEZER_SIZE, L.TWEEZER_PROBE)
    cv = Canvas(w, h)
    ctx = cv.ctx
    hx, hy = w - 14, h - 18
    gap = 2 if closed else 11
    if not held:
        ctx.move_to(tx + 10, ty + 16)
        ctx.line_to(hx, hy + 8)
        stroke(ctx, (0.3, 0.1, 0.2, 0.22), 12)
    ang = math.atan2(hy - ty, hx - tx)
    nx, ny = -math.sin(ang), math.cos(ang)
    for s in (-1, 1):
        pts = [(tx + s * nx * 1, ty + s * ny * 1),
               (tx + (hx - tx) * 0.35 + s * nx * gap, ty + (hy - ty) * 0.35 + s * ny * gap),
               (hx + s * nx * 5, hy + s * ny * 5)]
        smooth(ctx, strip(pts, [3, 9, 10]), tension=0.6)
        fill_stroke(ctx, linear(0, 0, 0, h, [(0, rgb("#fff4c2")), (1, rgb("#d9a21c"))]),
                    darken(GOLD, 0.5), 2)
    circle(ctx, hx, hy, 6)
    fill_stroke(ctx, rgb("#ff6fae"), LINE, 2)
    return cv


def patch(size, mirror=False):
    w, h = size
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.save()
    if mirror:
        ctx.translate(w, 0)
        ctx.scale(-1, 1)
    pts = [(w * 0.06, h * 0.22), (w * 0.35, h * 0.42), (w * 0.65, h * 0.40), (w * 0.94, h * 0.16),
           (w * 0.86, h * 0.62), (w * 0.55, h * 0.93), (w * 0.2, h * 0.78)]
    smooth(ctx, pts, tension=0.9)
    fill_stroke(ctx, linear(0, 0, w, h, [(0, rgb("#ffe8a3", 0.92)), (0.5, rgb("#ffc0d8", 0.9)),
                                         (1, rgb("#ffd98a", 0.92))]), rgb("#d49a2a"), 2)
    rnd = seeded("patch%d" % w)
    for _ in range(10):
        x, y = rnd.uniform(w * 0.2, w * 0.8), rnd.uniform(h * 0.45, h * 0.75)
        circle(ctx, x, y, 1.6)
        fill(ctx, (1, 1, 1, 0.9))
    ctx.restore()
    return cv


def puff_bottle():
    cv = Canvas(90, 130)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 45, 120, 38, 4), dy=0, radius=3)
    rounded_rect(ctx, 12, 50, 66, 74, 18)
    fill_stroke(ctx, linear(12, 0, 78, 0, [(0, rgb("#fff6fb")), (1, rgb("#e6c7db"))]), LINE, 2.5)
    rounded_rect(ctx, 18, 60, 54, 40, 10)
    fill(ctx, rgb("#ffe0c8"))
    text(cv, "POWDER", 45, 80, 10, rgb("#c2447e"))
    rounded_rect(ctx, 16, 22, 58, 32, 10)
    fill_stroke(ctx, linear(0, 22, 0, 54, [(0, rgb("#ffb3d6")), (1, rgb("#e0418f"))]), LINE, 2.5)
    ellipse(ctx, 45, 20, 20, 10)
    fill_stroke(ctx, rgb("#ffd6ea"), LINE, 2)
    return cv


def puff_applier():
    cv = Canvas(100, 72)
    ctx = cv.ctx
    shadow(cv, lambda c: ellipse(c, 50, 62, 42, 4), dy=0, radius=3)
    ellipse(ctx, 50, 40, 44, 26)
    fill_stroke(ctx, radial(44, 32, 50, [(0, rgb("#fff8fb")), (1, rgb("#ffc9e0"))]),
                darken(PINK, 0.3), 2.5)
    ellipse(ctx, 50, 34, 18, 7)
    fill_stroke(ctx, rgb("#ff6fae"), LINE, 2)
    smooth(ctx, [(38, 30), (50, 14), (62, 30)], closed=False)
    stroke(ctx, rgb("#ff6fae"), 4)
    rnd = seeded("puff")
    for _ in range(40):
        a, d = rnd.uniform(0, 6.28), rnd.uniform(0, 1)
        circle(ctx, 50 + 40 * d * math.cos(a), 44 + 20 * d * math.sin(a), 1.3)
        fill(ctx, (1, 1, 1, 0.7))
    return cv


def steamer(on):
    cv = Canvas(170, 210)
    cv.local()
    ctx = cv.ctx
    nx, ny = L.STEAMER_SMOKE
    # base and tank
    rounded_rect(ctx, 70, 8, 90, 30, 10)
    fill_stroke(ctx, linear(0, 38, 0, 8, [(0, rgb("#f4f7fc")), (1, rgb("#b7c2d8"))]), LINE, 2.5)
    rounded_rect(ctx, 84, 36, 62, 76, 18)
    fill_stroke(ctx, linear(84, 0, 146, 0, [(0, rgb("#e6f6ff")), (1, rgb("#9cd3f2"))]), LINE, 2.5)
    rounded_rect(ctx, 92, 46, 16, 52, 8)
    fill(ctx, (1, 1, 1, 0.55))
    # arm up to the nozzle
    ctx.move_to(115, 112)
    ctx.curve_to(115, 190, 80, 192, nx + 12, ny - 8)
    stroke(ctx, LINE, 14, preserve=True)
    ctx.move_to(115, 112)
    ctx.curve_to(115, 190, 80, 192, nx + 12, ny - 8)
    stroke(ctx, rgb("#f4f7fc"), 9)
    ctx.save()
    ctx.translate(nx, ny)
    ctx.rotate(0.6)
    rounded_rect(ctx, -18, -14, 36, 22, 8)
    fill_stroke(ctx, rgb("#ffffff"), LINE, 2.5)
    ctx.restore()
    circle(ctx, 145, 24, 6)
    fill(ctx, rgb("#5fe08a") if on else rgb("#b8b8c8"))
    if on:
        circle(ctx, 145, 24, 12)
        fill(ctx, radial(145, 24, 12, [(0, (0.4, 1, 0.6, 0.7)), (1, (0.4, 1, 0.6, 0))]))
    else:
        cv.pixels()
        shadow(cv, lambda c: ellipse(c, 112, 197, 50, 6), dy=0, radius=3)
    return cv


def clock():
    cv = Canvas(150, 150)
    ctx = cv.ctx
    c = 75
    for s in (-1, 1):
        circle(ctx, c + s * 40, 22, 16)
        fill_stroke(ctx, rgb("#ff6fae"), LINE, 2.5)
    circle(ctx, c, c + 2, 60)
    fill_stroke(ctx, rgb("#ff6fae"), LINE, 3)
    circle(ctx, c, c + 2, 50)
    fill_stroke(ctx, radial(c - 10, c - 10, 60, [(0, WHITE), (1, rgb("#ffe6f1"))]), LINE, 2)
    for k in range(12):
        a = k * math.pi / 6
        r0 = 40 if k % 3 else 36
        ctx.move_to(c + r0 * math.sin(a), c + 2 - r0 * math.cos(a))
        ctx.line_to(c + 46 * math.sin(a), c + 2 - 46 * math.cos(a))
        stroke(ctx, LINE, 3 if k % 3 == 0 else 1.5)
    return cv


def hand(length, width, colour):
    cv = Canvas(150, 150)
    ctx = cv.ctx
    c = 75
    poly(ctx, [(c - width / 2, c + 10), (c - width / 4, c - length), (c + width / 4, c - length),
               (c + width / 2, c + 10)])
    fill_stroke(ctx, colour, LINE, 1.5)
    circle(ctx, c, c, 6)
    fill_stroke(ctx, colour, LINE, 1.5)
    return cv


# --- background ------------------------------------------------------------------------------

def background():
    w, h = L.SCREEN
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#c9f2ec")), (1, rgb("#8fd9cf"))]))
    # tiles
    for y in range(0, h, 64):
        for x in range(0 if (y // 64) % 2 == 0 else -32, w, 64):
            rounded_rect(ctx, x + 3, y + 3, 58, 58, 8)
            fill(ctx, (1, 1, 1, 0.16))
    # window with a soft light
    rounded_rect(ctx, 470, 60, 250, 300, 120)
    fill_stroke(ctx, linear(0, 60, 0, 360, [(0, rgb("#fff8e6")), (1, rgb("#ffe1ef"))]), WHITE, 10)
    ctx.move_to(595, 60)
    ctx.line_to(595, 360)
    ctx.move_to(470, 210)
    ctx.line_to(720, 210)
    stroke(ctx, WHITE, 8)
    # plant
    for k in range(7):
        a = -math.pi / 2 + (k - 3) * 0.32
        ctx.move_to(80, 640)
        ctx.curve_to(80 + 60 * math.cos(a), 640 + 120 * math.sin(a), 80 + 110 * math.cos(a),
                     640 + 210 * math.sin(a), 80 + 120 * math.cos(a), 640 + 250 * math.sin(a))
        stroke(ctx, rgb("#3fa76a"), 14, preserve=True)
        stroke(ctx, rgb("#6fd08f"), 8)
    rounded_rect(ctx, 30, 620, 100, 90, 16)
    fill_stroke(ctx, rgb("#ffffff"), rgb("#8aa6b8"), 4)
    # candles and stones on a shelf
    ctx.rectangle(0, 780, 768, 18)
    fill_stroke(ctx, rgb("#ffffff"), rgb("#8aa6b8"), 3)
    for k, x in enumerate((40, 90, 700)):
        rounded_rect(ctx, x - 18, 720 - k % 2 * 12, 36, 60 + k % 2 * 12, 6)
        fill_stroke(ctx, rgb("#fffaf0"), rgb("#c9b79a"), 2.5)
        ellipse(ctx, x, 708 - k % 2 * 12, 6, 12)
        fill(ctx, radial(x, 708 - k % 2 * 12, 14, [(0, rgb("#fff3a3")), (1, rgb("#ff9f43"))]))
        circle(ctx, x, 706 - k % 2 * 12, 26)
        fill(ctx, radial(x, 706 - k % 2 * 12, 26, [(0, (1, 0.95, 0.6, 0.45)), (1, (1, 0.9, 0.5, 0))]))
    rnd = seeded("spa_bg")
    bokeh(cv, rnd, 18, (0, 0, w, h), 8, 26, [(1, 1, 1, 0.4)])
    for _ in range(10):
        x, y = rnd.uniform(0, w), rnd.uniform(0, h)
        star(ctx, x, y, 7, 3)
        fill(ctx, (1, 1, 1, 0.5))
    return cv


def build(out):
    out.png("spa_bg.png", background())
    out.png("spa_model.png", spa_model())
    out.png("close_eye.png", closed_eyes())
    out.png("dark_under_eye.png", dark_circles())
    out.png("acne.png", acne())
    for i in range(5):
        out.png("brow_Left%d.png" % (i + 1), stray_hair(BROW_TILTS[i], False))
        out.png("brow_right%d.png" % (i + 1), stray_hair(BROW_TILTS[i], True))
    out.png("durt_1.png", blemishes())
    out.png("dirt_mask.png", dirt())
    out.png("soap_mask.png", foam())
    out.png("pink_mask1.png", face_mask())
    out.png("head_towel.png", towel())
    out.png("detect1.png", target())
    out.png("blackDetect.png", probe())
    out.png("table.png", table())
    out.png("soap.png", soap())
    out.png("soap_applier.png", soap_applier())
    out.png("soap_applier_blend.png", soft_disc(120, 120))
    out.png("mask1_applier_blend.png", soft_disc(90, 130))
    out.png("shower.png", shower(False))
    out.png("shower_back.png", shower(True))
    out.png("mask_1.png", mask_pot())
    out.png("mask1_applier.png", mask_applier())
    out.png("cuke_plate.png", plate())
    out.png("plate_cuke.png", cucumber())
    out.png("cuke.png", cucumber())
    out.png("acne_remover_shadow.png", acne_remover(False))
    out.png("acne_remover.png", acne_remover(True))
    out.png("twizzer_shadow.png", tweezers(False))
    out.png("twizzer_1.png", tweezers(True))
    out.png("twizzer.png", tweezers(True, closed=True))
    out.png("porch_left.png", patch((112, 56)))
    out.png("porch_right.png", patch((112, 56), mirror=True))
    out.png("yanmo1_mask.png", patch((84, 44)))
    out.png("puff_bottle.png", puff_bottle())
    out.png("puff_applier.png", puff_applier())
    out.png("stremer_shadow.png", steamer(False))
    out.png("stremer.png", steamer(True))
    out.png("clock.png", clock())
    out.png("minute.png", hand(40, 9, rgb("#6b3551")))
    out.png("second.png", hand(48, 4, rgb("#ff3d8b")))
