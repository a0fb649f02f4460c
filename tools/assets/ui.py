"""Buttons, panels and overlays shared by several screens: the control bar, the exit alert,
the loading bar, the lock badge, the item arrows, the side panel, the poster's close button and
the dimming sheet. Sizes come from layout.py. Depends on paint.py and style.py.
"""

import layout as L
from paint import (Canvas, alpha, circle, darken, ellipse, fill, fill_stroke, lighten, linear,
                   poly, radial, rgb, rounded_rect, shadow, star, stroke, text)
from style import GOLD, HOT, LINE, MINT, PINK, SKY, VIOLET, WHITE, glossy_disc, pill

ICON = WHITE


def _glyph(cv, cx, cy, r, draw):
    """Draws a white glyph with a soft plum edge so it reads on any button colour."""
    ctx = cv.ctx
    ctx.save()
    draw(ctx, cx, cy, r, edge=True)
    ctx.restore()
    ctx.save()
    draw(ctx, cx, cy, r, edge=False)
    ctx.restore()


def _paint(ctx, edge, width=None):
    """Fills the current path (width None) or strokes it: white, or as a wider plum edge."""
    if edge:
        ctx.set_source_rgba(*alpha(LINE, 0.55))
        ctx.set_line_width((width or 0) + 5)
        if width is None:
            ctx.stroke_preserve()
            ctx.fill()
        else:
            ctx.stroke()
    else:
        ctx.set_source_rgba(*ICON)
        if width:
            ctx.set_line_width(width)
            ctx.stroke()
        else:
            ctx.fill()


def g_menu(ctx, cx, cy, r, edge):
    for dy in (-0.32, 0, 0.32):
        ctx.move_to(cx - r * 0.42, cy + dy * r)
        ctx.line_to(cx + r * 0.42, cy + dy * r)
    _paint(ctx, edge, r * 0.16)


def g_home(ctx, cx, cy, r, edge):
    s = r * 0.55
    poly(ctx, [(cx, cy - s * 1.0), (cx + s * 1.05, cy - s * 0.05), (cx + s * 0.72, cy - s * 0.05),
               (cx + s * 0.72, cy + s * 0.85), (cx + s * 0.22, cy + s * 0.85),
               (cx + s * 0.22, cy + s * 0.3), (cx - s * 0.22, cy + s * 0.3),
               (cx - s * 0.22, cy + s * 0.85), (cx - s * 0.72, cy + s * 0.85),
               (cx - s * 0.72, cy - s * 0.05), (cx - s * 1.05, cy - s * 0.05)])
    _paint(ctx, edge)


def _speaker(ctx, cx, cy, r):
    s = r * 0.5
    poly(ctx, [(cx - s * 1.0, cy - s * 0.35), (cx - s * 0.45, cy - s * 0.35),
               (cx + s * 0.25, cy - s * 0.95), (cx + s * 0.25, cy + s * 0.95),
               (cx - s * 0.45, cy + s * 0.35), (cx - s * 1.0, cy + s * 0.35)])


def g_sound(ctx, cx, cy, r, edge):
    _speaker(ctx, cx - r * 0.12, cy, r)
    _paint(ctx, edge)
    for k, rr in enumerate((0.38, 0.62)):
        ctx.new_sub_path()
        ctx.arc(cx + r * 0.05, cy, r * rr, -0.75, 0.75)
    _paint(ctx, edge, r * 0.1)


def g_mute(ctx, cx, cy, r, edge):
    _speaker(ctx, cx - r * 0.18, cy, r)
    _paint(ctx, edge)
    d = r * 0.2
    x0 = cx + r * 0.38
    ctx.move_to(x0 - d, cy - d)
    ctx.line_to(x0 + d, cy + d)
    ctx.move_to(x0 + d, cy - d)
    ctx.line_to(x0 - d, cy + d)
    _paint(ctx, edge, r * 0.12)


def g_more(ctx, cx, cy, r, edge):
    s = r * 0.3
    for dx in (-1, 1):
        for dy in (-1, 1):
            rounded_rect(ctx, cx + dx * s * 0.6 - s * 0.5, cy + dy * s * 0.6 - s * 0.5,
                         s, s, s * 0.25)
    _paint(ctx, edge)


def g_next(ctx, cx, cy, r, edge):
    s = r * 0.5
    poly(ctx, [(cx - s * 0.8, cy - s * 0.32), (cx + s * 0.05, cy - s * 0.32),
               (cx + s * 0.05, cy - s * 0.8), (cx + s * 0.95, cy), (cx + s * 0.05, cy + s * 0.8),
               (cx + s * 0.05, cy + s * 0.32), (cx - s * 0.8, cy + s * 0.32)])
    _paint(ctx, edge)


def g_camera(ctx, cx, cy, r, edge):
    s = r * 0.5
    rounded_rect(ctx, cx - s, cy - s * 0.55, 2 * s, s * 1.35, s * 0.22)
    rounded_rect(ctx, cx - s * 0.35, cy - s * 0.8, s * 0.7, s * 0.4, s * 0.1)
    _paint(ctx, edge)
    if not edge:
        circle(ctx, cx, cy + s * 0.12, s * 0.42)
        ctx.set_source_rgba(*alpha(LINE, 0.9))
        ctx.fill()
        circle(ctx, cx, cy + s * 0.12, s * 0.24)
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.fill()


def g_share(ctx, cx, cy, r, edge):
    s = r * 0.42
    pts = [(cx + s * 0.75, cy - s * 0.75), (cx - s * 0.75, cy), (cx + s * 0.75, cy + s * 0.75)]
    ctx.move_to(*pts[0])
    ctx.line_to(*pts[1])
    ctx.line_to(*pts[2])
    _paint(ctx, edge, r * 0.1)
    for p in pts:
        circle(ctx, p[0], p[1], s * 0.36)
    _paint(ctx, edge)


def g_save(ctx, cx, cy, r, edge):
    s = r * 0.5
    poly(ctx, [(cx - s * 0.28, cy - s * 0.9), (cx + s * 0.28, cy - s * 0.9),
               (cx + s * 0.28, cy - s * 0.05), (cx + s * 0.65, cy - s * 0.05), (cx, cy + s * 0.6),
               (cx - s * 0.65, cy - s * 0.05), (cx - s * 0.28, cy - s * 0.05)])
    _paint(ctx, edge)
    ctx.move_to(cx - s * 0.9, cy + s * 0.45)
    ctx.line_to(cx - s * 0.9, cy + s * 0.9)
    ctx.line_to(cx + s * 0.9, cy + s * 0.9)
    ctx.line_to(cx + s * 0.9, cy + s * 0.45)
    _paint(ctx, edge, r * 0.12)


BUTTONS = {
    "BT_Menu.png": (VIOLET, g_menu),
    "BT_Home.png": (SKY, g_home),
    "BT_Sound.png": (MINT, g_sound),
    "BT_Mute.png": (rgb("#a7a1b8"), g_mute),
    "BT_More_Game.png": (GOLD, g_more),
    "BT_Level_Next.png": (HOT, g_next),
    "BT_Camera.png": (HOT, g_camera),
    "BT_Share.png": (SKY, g_share),
    "BT_Save.png": (MINT, g_save),
}


def round_button(colour, glyph, size=L.BUTTON):
    cv = Canvas(size, size)
    # the disc sits high enough that its drop shadow fades out above the bottom edge
    c = size / 2
    r = size / 2 - 6
    glossy_disc(cv, c, c - 3, r, colour)
    _glyph(cv, c, c - 3, r, glyph)
    return cv


def alert_box():
    w, h = L.ALERT
    cv = Canvas(w, h)
    ctx = cv.ctx
    # margins: the shadow fades out before the bottom and side edges, the plate's outline
    # stays below the top edge
    shadow(cv, lambda c: rounded_rect(c, 10, 14, w - 20, h - 26, 34), dy=4, radius=4)
    rounded_rect(ctx, 10, 14, w - 20, h - 26, 34)
    fill_stroke(ctx, WHITE, LINE, 3)
    rounded_rect(ctx, 20, 24, w - 40, h - 46, 26)
    fill(ctx, linear(0, 24, 0, h - 22, [(0, rgb("#fff0f7")), (1, rgb("#ffd3e8"))]))
    # title plate
    rounded_rect(ctx, w / 2 - 120, 3, 240, 55, 27.5)
    fill_stroke(ctx, linear(0, 3, 0, 58, [(0, lighten(PINK, 0.25)), (1, HOT)]), LINE, 3)
    text(cv, "EXIT", w / 2, 31, 30, WHITE, darken(HOT, 0.45), 4)
    text(cv, "Do you really", w / 2, 110, 30, LINE)
    text(cv, "want to leave?", w / 2, 150, 30, LINE)
    for x in (44, w - 44):
        star(ctx, x, 62, 14, 6)
        fill_stroke(ctx, GOLD, darken(GOLD, 0.45), 2)
    # the two button wells (y of the buttons' centre is 72 from the bottom)
    for bx in (L.ALERT_YES[0], L.ALERT_NO[0]):
        rounded_rect(ctx, bx - 76, h - L.ALERT_YES[1] - 40, 152, 80, 40)
        fill(ctx, alpha(LINE, 0.12))
    return cv


def yes_no(label, colour):
    cv = Canvas(140, 70)
    pill(cv, 5, 3, 130, 58, colour, label, 30)
    return cv


def bar_back():
    w, h = L.BAR_BACK
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 2.5, 2.5, w - 5, h - 5, (h - 5) / 2)   # the outline ends inside the image
    fill_stroke(ctx, WHITE, LINE, 3)
    rounded_rect(ctx, 7, 7, w - 14, h - 14, (h - 14) / 2)
    fill(ctx, linear(0, 7, 0, h - 7, [(0, rgb("#b07a98")), (1, rgb("#e7c3d7"))]))
    return cv


def bar_inside():
    w, h = L.BAR_INSIDE
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 0, 0, w, h, h / 2)
    ctx.save()
    ctx.clip_preserve()
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#ffb3d6")), (0.5, PINK), (1, HOT)]))
    # candy stripes
    for x in range(-h, w + h, 26):
        poly(ctx, [(x, h), (x + 12, h), (x + 12 + h, 0), (x + h, 0)])
        fill(ctx, (1, 1, 1, 0.22))
    rounded_rect(ctx, 6, 3, w - 12, h * 0.32, h * 0.16)
    fill(ctx, (1, 1, 1, 0.45))
    ctx.restore()
    return cv


def free_badge():
    cv = Canvas(84, 38)
    ctx = cv.ctx
    shadow(cv, lambda c: rounded_rect(c, 4, 3, 76, 29, 12), dy=2, radius=2)
    rounded_rect(ctx, 4, 3, 76, 29, 12)
    fill_stroke(ctx, linear(0, 3, 0, 32, [(0, rgb("#ffe27a")), (1, rgb("#ff9f1c"))]),
                darken(GOLD, 0.5), 2.5)
    # play triangle in a circle: "watch a video"
    circle(ctx, 19, 17.5, 9.5)
    fill(ctx, HOT)
    poly(ctx, [(16, 12), (24.5, 17.5), (16, 23)])
    fill(ctx, WHITE)
    text(cv, "FREE", 52, 17.5, 17, WHITE, darken(rgb("#ff9f1c"), 0.5), 3.2)
    return cv


def arrow(direction):
    w, h = 60, 86
    cv = Canvas(w, h)
    ctx = cv.ctx
    s = 1 if direction > 0 else -1
    cx = w / 2

    def path(c):
        poly(c, [(cx - s * 16, 14), (cx + s * 18, h / 2), (cx - s * 16, h - 14)])
    shadow(cv, path, dy=3, radius=3)
    path(ctx)
    stroke(ctx, LINE, 22, preserve=True)
    fill(ctx, LINE)
    path(ctx)
    stroke(ctx, WHITE, 15, preserve=True)
    fill(ctx, WHITE)
    path(ctx)
    stroke(ctx, linear(0, 0, 0, h, [(0, rgb("#ff9ccb")), (1, HOT)]), 8, preserve=True)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#ff9ccb")), (1, HOT)]))
    return cv


def panel():
    w, h = L.PANEL
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 3, 3, w - 6, h - 6, 22)
    fill_stroke(ctx, WHITE, LINE, 3)
    rounded_rect(ctx, 10, 10, w - 20, h - 20, 16)
    fill(ctx, linear(0, 0, 0, h, [(0, rgb("#fde3f1")), (1, rgb("#f3d6ff"))]))
    # the list area: panel y 30 .. h - 35 (from the bottom)
    top = 35
    bottom = h - 30
    rounded_rect(ctx, 14, top, w - 28, bottom - top, 12)
    fill(ctx, rgb("#fff8fc"))
    rounded_rect(ctx, 14, top, w - 28, bottom - top, 12)
    stroke(ctx, alpha(LINE, 0.25), 2)
    for x in (w * 0.3, w * 0.5, w * 0.7):
        star(ctx, x, 20, 8 if x == w * 0.5 else 6, 3)
        fill(ctx, GOLD)
    return cv


def close_button():
    cv = Canvas(72, 72)
    ctx = cv.ctx
    glossy_disc(cv, 36, 34, 30, HOT)
    d = 11
    ctx.move_to(36 - d, 34 - d)
    ctx.line_to(36 + d, 34 + d)
    ctx.move_to(36 + d, 34 - d)
    ctx.line_to(36 - d, 34 + d)
    stroke(ctx, alpha(LINE, 0.5), 11, preserve=True)
    stroke(ctx, WHITE, 7)
    return cv


def black_screen():
    cv = Canvas(*L.SCREEN)
    cv.ctx.set_source_rgba(0, 0, 0, 1)
    cv.ctx.paint()
    return cv


def play_button():
    w, h = L.PLAY_BTN
    cv = Canvas(w, h)
    ctx = cv.ctx
    cx, cy, r = w / 2, 84, 78
    glossy_disc(cv, cx, cy, r, PINK, ring_w=10)
    poly(ctx, [(cx - 22, cy - 34), (cx + 36, cy), (cx - 22, cy + 34)])
    ctx.set_line_join(1)
    stroke(ctx, alpha(LINE, 0.5), 12, preserve=True)
    fill(ctx, WHITE)
    return cv


def play_label():
    cv = Canvas(160, 56)
    pill(cv, 5, 3, 150, 44, VIOLET, "PLAY", 28)
    return cv


def level_button(n, label, colour, icon):
    w, h = L.LEVEL_BTN
    cv = Canvas(w, h)
    ctx = cv.ctx
    cx, cy, r = w / 2, 136, 132
    shadow(cv, lambda c: circle(c, cx, cy, r), dy=8, radius=8)
    circle(ctx, cx, cy, r)
    fill_stroke(ctx, WHITE, LINE, 4)
    circle(ctx, cx, cy, r - 12)
    fill(ctx, radial(cx, cy - 30, r, [(0, lighten(colour, 0.7)), (1, lighten(colour, 0.1))]))
    # the icon lives in the coloured disc; what reaches past it (the spa portrait's shoulders)
    # ends at the rim rather than at the image's edge
    ctx.save()
    circle(ctx, cx, cy, r - 12)
    ctx.clip()
    icon(cv, cx, cy - 6)
    ctx.restore()
    # bubble highlight
    ellipse(ctx, cx - 58, cy - 74, 34, 18, -0.6)
    fill(ctx, (1, 1, 1, 0.6))
    from style import ribbon
    ribbon(cv, cx, h - 42, 250, 56, colour, label, 30)
    return cv


def build(out):
    for name, (colour, glyph) in BUTTONS.items():
        out.png(name, round_button(colour, glyph))
    out.png("Alert_Exit.png", alert_box())
    out.png("BT_Yes.png", yes_no("YES", MINT))
    out.png("BT_No.png", yes_no("NO", HOT))
    out.png("loading_bar_back.png", bar_back())
    out.png("loadnig_line_inside.png", bar_inside())
    out.png("get_free_btn.png", free_badge())
    out.png("previousItem.png", arrow(-1))
    out.png("nextItem.png", arrow(1))
    out.png("grid.png", panel())
    out.png("web_close.png", close_button())
    out.png("black_screen.png", black_screen())
    out.png("play_btn.png", play_button())
    out.png("play_btn1.png", play_label())
