"""Item thumbnails for the scrolling lists of the makeup and dress-up panels.

A thumbnail is an image button whose content size the game sets to (panel width, row height)
and which it centres at x 95 (x 85 for tails and bags) in the panel's 148-pixel-wide list. The
image is therefore exactly that size, with its card drawn where the panel's middle falls:
image x 53 (or 63). The art is drawn by a callback in a space where the card's centre is (0, 0),
y up, one unit = one pixel. Depends on layout.py, paint.py and style.py.
"""

import cairo

import layout as L
from paint import Canvas, linear, rounded_rect
from style import card

CARD_W = 104


def card_centre(item_x):
    """Image x of the panel's middle for a thumbnail centred at item_x in the list."""
    return L.PANEL[0] / 2 - (item_x - L.THUMB_W / 2)


def thumbnail(h, draw, item_x=95, top="#ffffff", bottom="#ffe1ef"):
    cv = Canvas(L.THUMB_W, h)
    ctx = cv.ctx
    cx = card_centre(item_x)
    x0 = cx - CARD_W / 2
    card(cv, x0, 6, CARD_W, h - 12, top, bottom, r=16)
    ctx.save()
    rounded_rect(ctx, x0 + 5, 11, CARD_W - 10, h - 22, 12)
    ctx.clip()
    ctx.set_matrix(cairo.Matrix(1, 0, 0, -1, cx, h / 2))
    draw(ctx, CARD_W - 10, h - 22)
    ctx.restore()
    # soft shine over the card
    rounded_rect(ctx, x0 + 8, 14, CARD_W - 16, (h - 28) * 0.35, 10)
    ctx.set_source(linear(0, 14, 0, 14 + (h - 28) * 0.35, [(0, (1, 1, 1, 0.45)),
                                                          (1, (1, 1, 1, 0))]))
    ctx.fill()
    return cv


def fit(ctx, box_w, box_h, art_w, art_h, centre, margin=0.9):
    """Scales and moves the current space so an art region of art_w x art_h around centre
    (in the art's own coordinates) fits the card."""
    s = min(box_w / art_w, box_h / art_h) * margin
    ctx.scale(s, s)
    ctx.translate(-centre[0], -centre[1])
    return s
