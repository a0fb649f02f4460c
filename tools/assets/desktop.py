"""What the desktop window's stand-in host shows over the game, in the game's style: the banner
strip's placeholder advertisement, the cards of the two kinds of video ad, the toast behind a
notice, the share sheet, two toast icons and the white glyphs that write their changing text
(a file's path, a countdown). None of it is a game asset: the phone's host draws its own.

The glyphs are an atlas, desktop/font.png, in cells of CELL_W x CELL_H pixels, 16 to a row from
character 32 on, and desktop/font.txt says for each character its advance: the window writes
a line by placing the cells one advance apart. Depends on paint.py and style.py.
"""

import cairo

from paint import (FONT, Canvas, circle, darken, fill, fill_stroke, lighten, linear, poly,
                   rounded_rect, shadow, text)
from style import (GOLD, HOT, LILAC, LINE, MINT, PINK, ROSE, SKY, VIOLET, WHITE, card, pill,
                   ribbon, star_badge)

SCREENS = {"desktop"}

# The atlas: printable ASCII and the ellipsis that shortens a long path.
CHARS = [chr(c) for c in range(32, 127)] + ["\u2026"]
CELL_W, CELL_H = 40, 44
FONT_SIZE = 30
BASELINE = 33
PAD = 3  # the glyph's left edge within its cell


def font(out):
    cols = 16
    rows = (len(CHARS) + cols - 1) // cols
    cv = Canvas(cols * CELL_W, rows * CELL_H)
    ctx = cv.ctx
    ctx.select_font_face(FONT, cairo.FONT_SLANT_NORMAL, cairo.FONT_WEIGHT_BOLD)
    ctx.set_font_size(FONT_SIZE)
    lines = ["# desktop/font.png: cell width, height, baseline, the glyph's x in its cell and "
             "cells to a row; then each character's code and advance, in atlas order",
             "cell %d %d %d %d %d" % (CELL_W, CELL_H, BASELINE, PAD, cols)]
    for i, ch in enumerate(CHARS):
        x = (i % cols) * CELL_W
        y = (i // cols) * CELL_H
        ext = ctx.text_extents(ch)
        ctx.save()
        ctx.rectangle(x, y, CELL_W, CELL_H)
        ctx.clip()
        ctx.move_to(x + PAD, y + BASELINE)
        ctx.text_path(ch)
        # A soft plum edge keeps white text legible over light art too.
        ctx.set_source_rgba(LINE[0], LINE[1], LINE[2], 0.85)
        ctx.set_line_width(4)
        ctx.stroke_preserve()
        ctx.set_source_rgba(1, 1, 1, 1)
        ctx.fill()
        ctx.restore()
        lines.append("%d %d" % (ord(ch), round(ext.x_advance)))
    out.png("desktop/font.png", cv, screens=SCREENS)
    out.bytes("desktop/font.txt", "font", ("\n".join(lines) + "\n").encode(), screens=SCREENS)


def banner(out):
    w, h = 768, 90
    cv = Canvas(w, h)
    ctx = cv.ctx
    ctx.rectangle(0, 0, w, h)
    fill(ctx, linear(0, 0, 0, h, [(0, lighten(VIOLET, 0.25)), (1, darken(VIOLET, 0.15))]))
    for i in range(12):
        circle(ctx, 40 + i * 64, 45 + (18 if i % 2 else -18), 14 + (i % 3) * 4)
        fill(ctx, (1, 1, 1, 0.08))
    pill(cv, 150, 17, 468, 56, PINK, "Your ad here", 26)
    ctx.rectangle(0, 0, w, 3)
    fill(ctx, (1, 1, 1, 0.35))
    text(cv, "AD", 60, 45, 22, GOLD, LINE, 3)
    star_badge(ctx, 708, 45, 24)
    out.png("desktop/banner.png", cv, screens=SCREENS)


def video_card(out, name, title, line):
    w, h = 600, 520
    cv = Canvas(w, h)
    ctx = cv.ctx
    card(cv, 16, 40, w - 32, h - 70, lighten(LILAC, 0.55), lighten(PINK, 0.55), r=36)
    ribbon(cv, w / 2, 52, 380, 64, HOT, title, 30)
    # The play button of a video.
    shadow(cv, lambda c: circle(c, w / 2, 230, 96), dy=6, radius=6)
    circle(ctx, w / 2, 230, 96)
    fill_stroke(ctx, WHITE, LINE, 3)
    circle(ctx, w / 2, 230, 84)
    fill(ctx, linear(0, 146, 0, 314, [(0, lighten(VIOLET, 0.35)), (1, darken(VIOLET, 0.1))]))
    poly(ctx, [(w / 2 - 28, 186), (w / 2 - 28, 274), (w / 2 + 46, 230)])
    fill(ctx, WHITE)
    text(cv, line, w / 2, 362, 24, LINE, None, 0, bold=False)
    out.png("desktop/%s.png" % name, cv, screens=SCREENS)


def toast(out):
    # A pill in three pieces: the caps at the ends keep their shape, the middle stretches.
    w, h = 160, 72
    cv = Canvas(w, h)
    ctx = cv.ctx
    rounded_rect(ctx, 4, 4, w - 8, h - 8, (h - 8) / 2)
    fill_stroke(ctx, WHITE, LINE, 2.5)
    rounded_rect(ctx, 9, 9, w - 18, h - 18, (h - 18) / 2)
    fill(ctx, linear(0, 9, 0, h - 9, [(0, lighten(LINE, 0.2)), (1, darken(LINE, 0.15))]))
    out.png("desktop/toast.png", cv, screens=SCREENS)


def icons(out):
    for name, base, draw in (("icon-done", MINT, _tick), ("icon-info", SKY, _info)):
        cv = Canvas(64, 64)
        ctx = cv.ctx
        circle(ctx, 32, 32, 29)
        fill_stroke(ctx, WHITE, LINE, 2)
        circle(ctx, 32, 32, 25)
        fill(ctx, linear(0, 7, 0, 57, [(0, lighten(base, 0.3)), (1, darken(base, 0.15))]))
        draw(ctx)
        out.png("desktop/%s.png" % name, cv, screens=SCREENS)


def _tick(ctx):
    ctx.move_to(19, 33)
    ctx.line_to(28, 42)
    ctx.line_to(45, 23)
    ctx.set_source_rgba(1, 1, 1, 1)
    ctx.set_line_width(7)
    ctx.stroke()


def _info(ctx):
    circle(ctx, 32, 19, 4.5)
    fill(ctx, WHITE)
    rounded_rect(ctx, 28, 27, 8, 21, 3)
    fill(ctx, WHITE)


def share_sheet(out):
    # A bottom sheet as the phone's share dialog has it, at the design width; the window writes
    # the file's name on the plum bar at its foot.
    w, h = 768, 360
    cv = Canvas(w, h)
    ctx = cv.ctx
    shadow(cv, lambda c: rounded_rect(c, 0, 24, w, h + 40, 40), dy=-4, radius=6)
    rounded_rect(ctx, 0, 24, w, h + 40, 40)
    fill_stroke(ctx, WHITE, LINE, 3)
    rounded_rect(ctx, w / 2 - 40, 36, 80, 8, 4)
    fill(ctx, ROSE)
    text(cv, "Share your look", w / 2, 82, 34, HOT, None, 0)
    apps = [("Messages", MINT, _bubble), ("Mail", SKY, _envelope), ("Friends", PINK, _heart),
            ("Copy link", GOLD, _link)]
    for i, (label, base, glyph) in enumerate(apps):
        cx = 120 + i * 176
        shadow(cv, lambda c, cx=cx: circle(c, cx, 170, 52), dy=4, radius=4)
        circle(ctx, cx, 170, 52)
        fill_stroke(ctx, WHITE, LINE, 2.5)
        circle(ctx, cx, 170, 45)
        fill(ctx, linear(0, 125, 0, 215, [(0, lighten(base, 0.3)), (1, darken(base, 0.15))]))
        glyph(ctx, cx, 170)
        text(cv, label, cx, 248, 22, LINE, None, 0, bold=False)
    rounded_rect(ctx, 40, 284, w - 80, 60, 30)
    fill(ctx, linear(0, 284, 0, 344, [(0, lighten(LINE, 0.2)), (1, darken(LINE, 0.15))]))
    out.png("desktop/share-sheet.png", cv, screens=SCREENS)


def _white(ctx, width=None):
    ctx.set_source_rgba(1, 1, 1, 1)
    if width:
        ctx.set_line_width(width)
        ctx.stroke()
    else:
        ctx.fill()


def _bubble(ctx, cx, cy):
    rounded_rect(ctx, cx - 24, cy - 18, 48, 32, 12)
    _white(ctx)
    poly(ctx, [(cx - 12, cy + 12), (cx - 16, cy + 24), (cx, cy + 13)])
    _white(ctx)


def _envelope(ctx, cx, cy):
    rounded_rect(ctx, cx - 24, cy - 16, 48, 32, 5)
    _white(ctx)
    ctx.move_to(cx - 22, cy - 13)
    ctx.line_to(cx, cy + 4)
    ctx.line_to(cx + 22, cy - 13)
    ctx.set_source_rgba(*darken(SKY, 0.2))
    ctx.set_line_width(3)
    ctx.stroke()


def _heart(ctx, cx, cy):
    from paint import heart
    heart(ctx, cx, cy + 2, 22)
    _white(ctx)


def _link(ctx, cx, cy):
    for dx in (-9, 9):
        rounded_rect(ctx, cx + dx - 14, cy - 8, 28, 16, 8)
        _white(ctx, 5)


def build(out):
    font(out)
    banner(out)
    video_card(out, "video-rewarded", "Rewarded video", "Watch it to the end to unlock")
    video_card(out, "video-ad", "Video ad", "The game goes on when it ends")
    toast(out)
    icons(out)
    share_sheet(out)
